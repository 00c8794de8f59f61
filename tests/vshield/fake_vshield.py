#!/usr/bin/env python3
"""A fake vShield Manager for tests: the REST resources the agent reads, over https with Basic credentials.

Serves each resource from a fixture file of FIXTURES, pages the virtual wires of virtualwires.xml (and
--wires generated ones), answers 401 without the right credentials, and records every request. Its
certificate is made with openssl in DIR on first start (cert.pem, the CA file of the client, and key.pem).
Prints "PORT n" once it listens, then takes one command a line on standard input, each answered "OK":
  answer PATH STATUS FILE   answer PATH with STATUS and the bytes of FILE ("-": no body)
  redirect PATH LOCATION    answer PATH with 302 to LOCATION
  stall PATH                never answer PATH (until the client goes)
  clear                     forget the three above
  requests                  one line "REQ PATH auth|noauth" per request so far, then "END"
  wires N                   the virtual wires are those of the fixture and N generated ones from now on
  records PATH N            the list PATH (clusters, multicasts, segments, scopes) holds N generated records
                            from now on (0: its fixture again)
  paging MODE               how the wires are paged from now on: "normal"; "ignore-start", every page from the
                            first, saying so; "repeat", every page from the first, saying it starts where asked;
                            "endless", a total of 10^12 and a page of new wires for every start
  slow SECONDS              every page of wires is answered SECONDS late from now on
PATH is a resource path; with a "?" it is matched with its query. Ends when standard input closes.
"""

import argparse
import base64
import http.server
import os
import select
import ssl
import subprocess
import sys
import threading
import time
import xml.etree.ElementTree as ET
from urllib.parse import parse_qs, urlsplit

RESOURCES = {
    "/api/2.0/global/heartbeat": None,
    "/api/2.0/vdn/map/cluster": "cluster.xml",
    "/api/2.0/vdn/config/multicasts": "multicasts.xml",
    "/api/2.0/vdn/config/segments": "segments.xml",
    "/api/2.0/vdn/scopes": "scopes.xml",
}
WIRES = "/api/2.0/vdn/virtualwires"
STALL_LIMIT = 300.0
ENDLESS_TOTAL = 10 ** 12

# A generated record of each list: its document element, and the record made of a number.
GENERATED = {
    "/api/2.0/vdn/map/cluster": ("clusterMappings", lambda i: (
        f"<clusterMapping><cluster><objectId>domain-g{i}</objectId><name>cluster-{i}</name></cluster>"
        f"<switch><objectId>dvs-1</objectId></switch></clusterMapping>")),
    "/api/2.0/vdn/config/multicasts": ("multicastRanges", lambda i: (
        f"<multicastRange><id>g{i}</id><name>pool-{i}</name><begin>239.2.0.1</begin><end>239.2.0.9</end>"
        f"</multicastRange>")),
    "/api/2.0/vdn/config/segments": ("segmentRanges", lambda i: (
        f"<segmentRange><id>g{i}</id><name>range-{i}</name><begin>5000</begin><end>5999</end></segmentRange>")),
    "/api/2.0/vdn/scopes": ("vdnScopes", lambda i: (
        f"<vdnScope><objectId>vdnscope-g{i}</objectId><name>tz-{i}</name></vdnScope>")),
}


def certificate(folder):
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    if not os.path.exists(cert):
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                        "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


def generated_wire(i):
    return (f"<virtualWire><objectId>virtualwire-g{i}</objectId><name>gen-{i}</name><description>generated</description>"
            f"<revision>1</revision><vdnScopeId>vdnscope-1</vdnScopeId><vdsContextWithBacking><switch><objectId>dvs-1"
            f"</objectId></switch><backingType>portgroup</backingType><backingValue>dvportgroup-g{i}</backingValue>"
            f"</vdsContextWithBacking><vdnId>{10000 + i}</vdnId><multicastAddr>239.0.0.1</multicastAddr>"
            f"<controlPlaneMode>MULTICAST_MODE</controlPlaneMode></virtualWire>").encode()


class Fake:
    def __init__(self, args):
        self.args = args
        self.lock = threading.Lock()
        self.requests = []
        self.overrides = {}  # path -> ("answer", status, body) | ("redirect", location) | ("stall",)
        self.fixture_wires = []
        path = os.path.join(args.fixtures, "virtualwires.xml")
        if os.path.exists(path):
            self.fixture_wires = [ET.tostring(w) for w in ET.parse(path).getroot().iter("virtualWire")]
        self.wires_are(args.wires)
        self.records = {}  # path -> the body of its generated records
        self.paging = "normal"
        self.slow = 0.0
        self.authorization = "Basic " + base64.b64encode(f"{args.user}:{args.password}".encode()).decode()

    def wires_are(self, generated):
        self.wires = self.fixture_wires + [generated_wire(i) for i in range(generated)]

    def records_are(self, path, count):
        if count == 0:
            self.records.pop(path, None)
            return
        root, record = GENERATED[path]
        self.records[path] = (f"<{root}>" + "".join(record(i) for i in range(count)) + f"</{root}>").encode()

    def wire_page(self, query):
        q = parse_qs(query)
        size = min(int(q.get("pagesize", ["20"])[0]), self.args.page_limit)
        asked = int(q.get("startindex", ["0"])[0])
        start, said, total = asked, asked, len(self.wires)
        if self.paging in ("ignore-start", "repeat"):
            start = 0
            said = 0 if self.paging == "ignore-start" else asked
        if self.paging == "endless":
            page, total = [generated_wire(i) for i in range(start, start + size)], ENDLESS_TOTAL
        else:
            page = self.wires[start:start + size]
        return (f"<virtualWires><dataPage><pagingInfo><pageSize>{size}</pageSize><startIndex>{said}</startIndex>"
                f"<totalCount>{total}</totalCount><sortOrderAscending>true</sortOrderAscending>"
                f"</pagingInfo>").encode() + b"".join(page) + b"</dataPage></virtualWires>"

    def command(self, line):
        words = line.split()
        with self.lock:
            if words[0] == "answer":
                body = b"" if words[3] == "-" else open(words[3], "rb").read()
                self.overrides[words[1]] = ("answer", int(words[2]), body)
            elif words[0] == "redirect":
                self.overrides[words[1]] = ("redirect", words[2])
            elif words[0] == "stall":
                self.overrides[words[1]] = ("stall",)
            elif words[0] == "clear":
                self.overrides.clear()
            elif words[0] == "wires":
                self.wires_are(int(words[1]))
            elif words[0] == "records":
                self.records_are(words[1], int(words[2]))
            elif words[0] == "paging":
                self.paging = words[1]
            elif words[0] == "slow":
                self.slow = float(words[1])
            elif words[0] == "requests":
                for path, auth in self.requests:
                    print(f"REQ {path} {'auth' if auth else 'noauth'}")
                print("END")
        print("OK", flush=True)


def handler(fake):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        disable_nagle_algorithm = True  # headers and body go in two writes

        def log_message(self, *args):
            pass

        def reply(self, status, body=b"", headers=()):
            self.send_response(status)
            self.send_header("Content-Type", "application/xml")
            self.send_header("Content-Length", str(len(body)))
            for name, value in headers:
                self.send_header(name, value)
            self.end_headers()
            self.wfile.write(body)

        def stall(self):
            waited = 0.0
            while waited < STALL_LIMIT:
                ready, _, _ = select.select([self.connection], [], [], 0.2)
                waited += 0.2
                if ready and not self.connection.recv(1024):
                    break
            self.close_connection = True

        def do_GET(self):
            split = urlsplit(self.path)
            with fake.lock:
                fake.requests.append((self.path, "Authorization" in self.headers))
                override = fake.overrides.get(self.path) or fake.overrides.get(split.path)
            if self.headers.get("Authorization") != fake.authorization:
                return self.reply(401, b"<html><body>Unauthorized</body></html>",
                                  [("WWW-Authenticate", 'Basic realm="vShield Manager"')])
            if override and override[0] == "stall":
                return self.stall()
            if override and override[0] == "redirect":
                return self.reply(302, headers=[("Location", override[1])])
            if override:
                return self.reply(override[1], override[2])
            with fake.lock:
                if split.path == WIRES:
                    body, late = fake.wire_page(split.query), fake.slow
                else:
                    body, late = fake.records.get(split.path), 0.0
            time.sleep(late)
            if body is not None:
                return self.reply(200, body)
            if split.path not in RESOURCES:
                return self.reply(404, b"<html><body>Not Found</body></html>")
            name = RESOURCES[split.path]
            self.reply(200, open(os.path.join(fake.args.fixtures, name), "rb").read() if name else b"")

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--fixtures", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--page-limit", type=int, default=1024)
    parser.add_argument("--wires", type=int, default=0)
    args = parser.parse_args()
    fake = Fake(args)
    cert, key = certificate(args.dir)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler(fake))
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(f"PORT {server.server_address[1]}", flush=True)
    for line in sys.stdin:
        if line.strip():
            fake.command(line.strip())
    server.shutdown()


if __name__ == "__main__":
    main()
