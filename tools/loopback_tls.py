"""What the loopback HTTPS servers of the session scripts need, made with the
openssl command line: a certificate authority and a server certificate for
127.0.0.1, and P-256 signing keys for the add-on's signed envelopes."""
import base64
import http.server
import json
import pathlib
import ssl
import subprocess


def openssl(*args, stdin=None):
    return subprocess.run(["openssl", *args], input=stdin, check=True, capture_output=True).stdout


def make_certificates(out: pathlib.Path, name: str):
    """ca.pem (and ca.key) named after `name`, server.pem and server.key for 127.0.0.1, in `out`."""

    def path(file):
        return str(out / file)

    curve = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *curve, "-keyout", path("ca.key"), "-out", path("ca.pem"), "-days", "2", "-subj",
            "/CN=" + name + " CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
            "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", "-new", *curve, "-keyout", path("server.key"), "-out", path("server.csr"), "-subj", "/CN=127.0.0.1")
    (out / "server.ext").write_text("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                                    "extendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", path("server.csr"), "-CA", path("ca.pem"), "-CAkey", path("ca.key"),
            "-CAcreateserial", "-days", "2", "-extfile", path("server.ext"), "-out", path("server.pem"))


class SigningKey:
    """A P-256 key in `out`/`file`; `entry` is the add-on's key table entry for it ("id:" + Base64 point)."""

    def __init__(self, out: pathlib.Path, key_id: str, file: str = "sign.pem"):
        self.out = out
        self.key_id = key_id
        self.file = out / file
        openssl("ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", str(self.file))
        point = openssl("ec", "-in", str(self.file), "-pubout", "-outform", "DER")[-65:]
        self.entry = key_id + ":" + base64.b64encode(point).decode()

    def envelope(self, member: str, payload: bytes) -> str:
        """The signed envelope of `payload` under `member`: keyId, Base64 payload, Base64 signature."""
        signed = self.out / "payload"
        signed.write_bytes(payload)
        signature = openssl("dgst", "-sha256", "-sign", str(self.file), str(signed))
        return json.dumps({"keyId": self.key_id, member: base64.b64encode(payload).decode(),
                           "signature": base64.b64encode(signature).decode()})


class QuietHandler(http.server.BaseHTTPRequestHandler):
    """A request handler that logs nothing and answers with `send_body`."""

    def send_body(self, body: bytes, content_type=None):
        self.send_response(200)
        if content_type:
            self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def serve_https(handler, cert: str, key: str, port_file: str):
    """Serves `handler` (a BaseHTTPRequestHandler class) over TLS on a free port of
    127.0.0.1, writes that port to `port_file`, and serves until stopped."""
    server = http.server.HTTPServer(("127.0.0.1", 0), handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    pathlib.Path(port_file).write_text(str(server.server_address[1]))
    server.serve_forever()
