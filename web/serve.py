#!/usr/bin/env python3
"""Serves the web site: `serve.py SITE [--host 127.0.0.1] [--port 8480]`.

The packs carry a hash of their bytes in their names, so browsers may keep them for good; the
page and the program are checked again on every load, so a rebuild shows at the next reload.
"""
import argparse
import functools
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".pack": "application/octet-stream",
    }

    def end_headers(self):
        if self.path.startswith("/packs/"):
            self.send_header("Cache-Control", "public, max-age=31536000, immutable")
        else:
            self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, fmt, *args):
        if os.environ.get("VELMORA_SERVE_LOG"):
            super().log_message(fmt, *args)


def main():
    ap = argparse.ArgumentParser(description="Serves the Velmora web site.")
    ap.add_argument("site")
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=8480)
    a = ap.parse_args()
    if not os.path.isfile(os.path.join(a.site, "index.html")):
        sys.exit("serve: no site in %s (scripts/web-build makes it)" % a.site)
    handler = functools.partial(Handler, directory=a.site)
    server = http.server.ThreadingHTTPServer((a.host, a.port), handler)
    host, port = server.server_address[:2]
    print("Velmora is served at http://%s:%d/ (Ctrl-C stops it)" % (host, port), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
