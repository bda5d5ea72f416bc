#!/usr/bin/env python3
"""Serves the web site: `serve.py SITE [--host 127.0.0.1] [--port 8480]`.

The packs carry a hash of their bytes in their names, so browsers may keep them for good; the
page and the program are checked again on every load, so a rebuild shows at the next reload.
Only a whole answer is kept: a missing pack or an error must be asked for again, or one bad
moment would stay in a phone's cache for a year.

Where the site holds a compressed copy beside a file (name.br, name.gz, made with the site), a
browser that accepts it gets the copy with Content-Encoding, so fewer bytes cross the network.
"""
import argparse
import datetime
import email.utils
import functools
import http.server
import os
import sys

# Best first.
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


def accepted(header):
    """The content codings an Accept-Encoding header allows (q=0 refuses one)."""
    codings = set()
    for part in (header or "").split(","):
        fields = [f.strip() for f in part.split(";")]
        if not fields[0]:
            continue
        q = 1.0
        for f in fields[1:]:
            if f.startswith("q="):
                try:
                    q = float(f[2:])
                except ValueError:
                    q = 0.0
        if q > 0:
            codings.add(fields[0].lower())
    return codings


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".pack": "application/octet-stream",
        ".webmanifest": "application/manifest+json",
    }

    def send_response(self, code, message=None):
        self._status = code
        super().send_response(code, message)

    def end_headers(self):
        status = getattr(self, "_status", 200)
        if status not in (200, 304):
            self.send_header("Cache-Control", "no-store")
        elif self.path.startswith("/packs/"):
            self.send_header("Cache-Control", "public, max-age=31536000, immutable")
        else:
            self.send_header("Cache-Control", "no-cache")
        if status in (200, 304):
            # The same address answers differently by Accept-Encoding.
            self.send_header("Vary", "Accept-Encoding")
        super().end_headers()

    def send_head(self):
        # A compressed copy when the browser takes one and the copy is not older than the file
        # (a file changed by hand is served as it is).
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split("?", 1)[0].endswith("/"):
            path = os.path.join(path, "index.html")
        if os.path.isfile(path):
            codings = accepted(self.headers.get("Accept-Encoding"))
            for coding, suffix in ENCODINGS:
                copy = path + suffix
                if (coding in codings and os.path.isfile(copy)
                        and os.path.getmtime(copy) >= os.path.getmtime(path)):
                    return self.send_copy(path, copy, coding)
        return super().send_head()

    def not_modified(self, path):
        since = self.headers.get("If-Modified-Since")
        if not since or "If-None-Match" in self.headers:
            return False
        try:
            when = email.utils.parsedate_to_datetime(since)
        except (TypeError, IndexError, OverflowError, ValueError):
            return False
        if when.tzinfo is None:
            when = when.replace(tzinfo=datetime.timezone.utc)
        modified = datetime.datetime.fromtimestamp(int(os.path.getmtime(path)), datetime.timezone.utc)
        return modified <= when

    def send_copy(self, path, copy, coding):
        if self.not_modified(path):
            self.send_response(304)
            self.end_headers()
            return None
        try:
            f = open(copy, "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        try:
            size = os.fstat(f.fileno()).st_size
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Encoding", coding)
            self.send_header("Content-Length", str(size))
            self.send_header("Last-Modified", self.date_time_string(int(os.path.getmtime(path))))
            self.end_headers()
            return f
        except Exception:
            f.close()
            raise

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
