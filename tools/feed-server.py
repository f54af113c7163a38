#!/usr/bin/env python3
"""A small HTTPS server on 127.0.0.1 that plays the maker's download server for
the notification feed: each GET of /download/one/messages.json is answered with
the next of the given files (the last one again once they run out); anything
else is a 404. It listens on a free port, writes that port to PORT_FILE and
serves until it is stopped.

Usage: feed-server.py CERT_PEM KEY_PEM PORT_FILE FEED_FILE..."""
import http.server
import pathlib
import ssl
import sys

FEED_PATH = "/download/one/messages.json"


def main():
    if len(sys.argv) < 5:
        print(__doc__, file=sys.stderr)
        return 2
    cert, key, port_file = sys.argv[1:4]
    feeds = [pathlib.Path(name).read_bytes() for name in sys.argv[4:]]
    served = [0]

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            if self.path != FEED_PATH:
                self.send_error(404)
                return
            body = feeds[min(served[0], len(feeds) - 1)]
            served[0] += 1
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    pathlib.Path(port_file).write_text(str(server.server_address[1]))
    server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())
