#!/usr/bin/env python3
"""A local HTTPS server of releases for the updater's tests.

usage: release_server.py CERT KEY ROOT

Serves on 127.0.0.1 at a free port and prints the port on the first line of standard output.
Each request is looked up in ROOT/routes.json, read again at every request:
  {"/path": {"status": 200, "file": "name in ROOT" | "body": "text", "location": "url",
             "chunk": bytes, "delay": seconds per chunk, "length": declared Content-Length}}
A path that is not listed answers 404. Every request is appended to ROOT/requests.log as one
JSON line: {"path": ..., "headers": {...}}.
"""
import http.server
import json
import os
import ssl
import sys
import time


def main():
    cert, key, root = sys.argv[1:4]

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def do_GET(self):
            with open(os.path.join(root, "requests.log"), "a", encoding="utf-8") as log:
                log.write(json.dumps({"path": self.path, "headers": dict(self.headers.items())}) + "\n")
            try:
                with open(os.path.join(root, "routes.json"), encoding="utf-8") as f:
                    routes = json.load(f)
            except OSError:
                routes = {}
            route = routes.get(self.path)
            if route is None:
                self.send_response(404)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if "file" in route:
                with open(os.path.join(root, route["file"]), "rb") as f:
                    body = f.read()
            else:
                body = route.get("body", "").encode("utf-8")
            self.send_response(route.get("status", 200))
            if "location" in route:
                self.send_header("Location", route["location"])
            self.send_header("Content-Length", str(route.get("length", len(body))))
            self.send_header("Connection", "close")
            self.end_headers()
            chunk = route.get("chunk", 1 << 16)
            delay = route.get("delay", 0)
            try:
                for at in range(0, len(body), chunk):
                    self.wfile.write(body[at:at + chunk])
                    self.wfile.flush()
                    if delay:
                        time.sleep(delay)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass
            self.close_connection = True

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
