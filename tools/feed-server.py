#!/usr/bin/env python3
"""A small HTTPS server on 127.0.0.1 that plays the maker's download server for
the notification feed: each GET of /download/one/messages.json is answered with
the next of the given files (the last one again once they run out); anything
else is a 404. It listens on a free port, writes that port to PORT_FILE and
serves until it is stopped.

Usage: feed-server.py CERT_PEM KEY_PEM PORT_FILE FEED_FILE..."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from loopback_tls import QuietHandler, serve_https  # noqa: E402

FEED_PATH = "/download/one/messages.json"


def main():
    if len(sys.argv) < 5:
        print(__doc__, file=sys.stderr)
        return 2
    cert, key, port_file = sys.argv[1:4]
    feeds = [pathlib.Path(name).read_bytes() for name in sys.argv[4:]]
    served = [0]

    class Handler(QuietHandler):
        def do_GET(self):
            if self.path != FEED_PATH:
                self.send_error(404)
                return
            body = feeds[min(served[0], len(feeds) - 1)]
            served[0] += 1
            self.send_body(body, "application/json")

    serve_https(Handler, cert, key, port_file)
    return 0


if __name__ == "__main__":
    sys.exit(main())
