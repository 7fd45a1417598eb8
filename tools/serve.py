#!/usr/bin/python3
"""Serves the browser build (`make serve`):

  serve.py [DIST] [--host 127.0.0.1] [--port 8080]

with the types browsers insist on (WebAssembly compiles while it downloads
only as application/wasm; a manifest must be application/manifest+json),
and the brotli or gzip copy beside a file when the browser takes it. Every
answer says no-cache: a new build is seen on the next load, and the page's
worker keeps the offline copy. --host 0.0.0.0 lets a phone on the same
network in.
"""
import argparse
import hashlib
import http.server
import pathlib
import socket
import sys
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".json": "application/json",
    ".webmanifest": "application/manifest+json",
    ".css": "text/css; charset=utf-8",
    ".png": "image/png",
    ".svg": "image/svg+xml",
    ".ogg": "audio/ogg",
    ".wav": "audio/wav",
    ".m4a": "audio/mp4",
    ".mp3": "audio/mpeg",
    ".ttf": "font/ttf",
    ".txt": "text/plain; charset=utf-8",
    ".data": "application/octet-stream",
}
# Preferred first.
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


def accepted(header):
    """The codings an Accept-Encoding header takes (q=0 refuses one)."""
    taken = set()
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        q = 1.0
        for p in params.split(";"):
            key, _, value = p.strip().partition("=")
            if key == "q":
                try:
                    q = float(value)
                except ValueError:
                    q = 0.0
        if name and q > 0:
            taken.add(name.strip().lower())
    return taken


class Handler(http.server.BaseHTTPRequestHandler):
    root: pathlib.Path = pathlib.Path(".")
    protocol_version = "HTTP/1.1"

    def resolve(self):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if path.endswith("/"):
            path += "index.html"
        target = (self.root / path.lstrip("/")).resolve()
        if self.root not in target.parents and target != self.root:
            return None
        return target if target.is_file() else None

    def send(self, head_only):
        target = self.resolve()
        if target is None or target.suffix in (".gz", ".br"):
            body = b"not found\n"
            self.send_response(404)
            self.send_header("Content-Type", "text/plain; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if not head_only:
                self.wfile.write(body)
            return
        file, coding = target, None
        taken = accepted(self.headers.get("Accept-Encoding"))
        for name, suffix in ENCODINGS:
            copy = target.with_name(target.name + suffix)
            if name in taken and copy.is_file():
                file, coding = copy, name
                break
        data = file.read_bytes()
        # The offline worker asks again for what the page has just loaded:
        # an unchanged file costs it a 304, not a second download.
        tag = '"' + hashlib.sha256(data).hexdigest()[:20] + '"'
        if tag in [t.strip() for t in (self.headers.get("If-None-Match") or "").split(",")]:
            self.send_response(304)
            self.send_header("ETag", tag)
            self.send_header("Cache-Control", "no-cache")
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(target.suffix, "application/octet-stream"))
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-cache")
        self.send_header("ETag", tag)
        if coding:
            self.send_header("Content-Encoding", coding)
        if any(target.with_name(target.name + s).is_file() for _, s in ENCODINGS):
            self.send_header("Vary", "Accept-Encoding")
        self.end_headers()
        if not head_only:
            self.wfile.write(data)

    def do_GET(self):
        self.send(head_only=False)

    def do_HEAD(self):
        self.send(head_only=True)

    def log_message(self, fmt, *args):
        if self.server.verbose:
            sys.stderr.write("serve: " + fmt % args + "\n")


class Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A browser that closes a connection it no longer needs is no fault.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


def make_server(root, host="127.0.0.1", port=0, verbose=False):
    handler = type("DistHandler", (Handler,), {"root": pathlib.Path(root).resolve()})
    server = Server((host, port), handler)
    server.verbose = verbose
    server.daemon_threads = True
    return server


def lan_address():
    """The address other machines reach this one at (no packet is sent)."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        try:
            s.connect(("192.0.2.1", 9))
            return s.getsockname()[0]
        except OSError:
            return None


def main(argv=None):
    ap = argparse.ArgumentParser(description="Serves the browser build.")
    ap.add_argument("dist", nargs="?", default="web/dist", type=pathlib.Path)
    ap.add_argument("--host", default="127.0.0.1", help="0.0.0.0 to let other machines in")
    ap.add_argument("--port", type=int, default=8080)
    ap.add_argument("--quiet", action="store_true")
    args = ap.parse_args(argv)
    if not (args.dist / "index.html").is_file():
        print(f"serve: {args.dist}/index.html is missing: run `make web` first", file=sys.stderr)
        return 1
    try:
        server = make_server(args.dist, args.host, args.port, verbose=not args.quiet)
    except OSError as e:
        print(f"serve: cannot listen on {args.host}:{args.port}: {e.strerror}", file=sys.stderr)
        return 1
    port = server.server_address[1]
    print(f"serve: {args.dist} at http://localhost:{port}/", flush=True)
    if args.host == "0.0.0.0" and (lan := lan_address()):
        print(f"serve: on a phone on this network: http://{lan}:{port}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
