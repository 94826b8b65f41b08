#!/usr/bin/env python3
"""Stand-in of the maker's API service for the update test: offers one version and serves its
installer with the installer's SHA-256, on a loopback port written into PORT_DOSYASI.

  api_vekil.py SURUM KURULUM PORT_DOSYASI
"""
import hashlib
import http.server
import json
import os
import sys

surum, kurulum, portDosyasi = sys.argv[1:4]
veri = open(kurulum, "rb").read()
ozet = hashlib.sha256(veri).hexdigest()


class Isleyici(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        uzunluk = int(self.headers.get("Content-Length") or 0)
        self.rfile.read(uzunluk)
        if self.path == "/api/surum":
            govde = json.dumps({"ok": True, "guncelleme": True, "surum": surum, "sha256": ozet}).encode()
            self.yanit(govde, "application/json", {})
        elif self.path == "/api/surum-indir":
            self.yanit(veri, "application/octet-stream", {"X-Content-SHA256": ozet})
        else:
            self.yanit(json.dumps({"ok": False, "mesaj": "yok"}).encode(), "application/json", {}, 404)

    def yanit(self, govde, tur, basliklar, durum=200):
        self.send_response(durum)
        self.send_header("Content-Type", tur)
        self.send_header("Content-Length", str(len(govde)))
        for k, v in basliklar.items():
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(govde)

    def log_message(self, *a):
        pass


sunucu = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Isleyici)
with open(portDosyasi + ".tmp", "w") as f:
    f.write(str(sunucu.server_address[1]))
os.replace(portDosyasi + ".tmp", portDosyasi)
sunucu.serve_forever()
