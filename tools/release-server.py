#!/usr/bin/env python3
"""A small HTTPS server on 127.0.0.1 that plays the maker's download server for
the update road: a GET is answered with the file of that path under SITE_DIR
(as make-demo-release.py lays it out); anything else is a 404. It listens on a
free port, writes that port to PORT_FILE and serves until it is stopped; with
LOG_FILE each request's path is appended to it.

Usage: release-server.py CERT_PEM KEY_PEM PORT_FILE SITE_DIR [LOG_FILE]"""
import pathlib
import sys
import urllib.parse

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from loopback_tls import QuietHandler, serve_https  # noqa: E402


def main():
    if len(sys.argv) not in (5, 6):
        print(__doc__, file=sys.stderr)
        return 2
    cert, key, port_file, site = sys.argv[1:5]
    log = pathlib.Path(sys.argv[5]) if len(sys.argv) == 6 else None
    root = pathlib.Path(site).resolve()

    class Handler(QuietHandler):
        def do_GET(self):
            if log:
                with log.open("a") as f:
                    f.write(self.path + "\n")
            path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
            file = (root / path.lstrip("/")).resolve()
            if root not in file.parents or not file.is_file():
                self.send_error(404)
                return
            self.send_body(file.read_bytes())

    serve_https(Handler, cert, key, port_file)
    return 0


if __name__ == "__main__":
    sys.exit(main())
