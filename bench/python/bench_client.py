#!/usr/bin/env python3
"""Benchmark: the Python client's attribute access against the console's own operations.

Times per operation (µs, medians of five rounds) of reading a field's value as `el.value` and as
`GetFieldValue`, of calling a method as `el.focus()` (the first call on a reference asks what
the member is, later ones go at once), and counts the request lines that dropping 1,000
references costs. Prints JSON. Run from the tree after scripts/build: bench/python/bench_client.py
"""

import gc
import http.server
import json
import statistics
import sys
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "clients" / "python"))
from quelvo_console import Console  # noqa: E402

PAGE = ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>bench</title></head>'
        '<body><input id="field" value="数值 value"></body></html>').encode()
OPS = 500
ROUNDS = 5


class Page(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(PAGE)))
        self.end_headers()
        self.wfile.write(PAGE)

    def log_message(self, *args):
        pass


def per_op_us(action, count=OPS):
    start = time.perf_counter()
    for _ in range(count):
        action()
    return (time.perf_counter() - start) / count * 1e6


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Page)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    env = {"QT_QPA_PLATFORM": "offscreen",
           "QTWEBENGINE_CHROMIUM_FLAGS": "--no-sandbox --disable-gpu"}
    with Console(env=env) as c:
        assert c.load(f"http://127.0.0.1:{server.server_address[1]}/page.html")
        assert c.Bind(None, c.browserWindow())
        field = c.GetElement("field", 0)
        rounds = {"attributeRead": [], "GetFieldValue": [], "methodFirstCall": [],
                  "methodCall": []}
        for _ in range(ROUNDS):
            rounds["attributeRead"].append(per_op_us(lambda: field.value))
            rounds["GetFieldValue"].append(per_op_us(lambda: c.GetFieldValue("field", 0)))
            fresh = [c.GetElement("field", 0) for _ in range(50)]
            rounds["methodFirstCall"].append(
                per_op_us(lambda: fresh.pop().focus(), count=len(fresh)))
            rounds["methodCall"].append(per_op_us(lambda: field.focus()))

        lines = []
        stdin = c._process.stdin

        class Counter:
            def write(self, data):
                lines.append(data)
                return stdin.write(data)

            def flush(self):
                stdin.flush()

            def close(self):
                stdin.close()

        refs = [c.GetElement("field", 0) for _ in range(1000)]
        c._process.stdin = Counter()
        del refs
        gc.collect()
        c.wait(0)
        c._process.stdin = stdin
        result = {"benchmark": "python-client", "ops": OPS, "rounds": ROUNDS}
        result.update({f"{k}UsPerOp": statistics.median(v) for k, v in rounds.items()})
        result["attributeReadOverGetFieldValue"] = (result["attributeReadUsPerOp"] /
                                                    result["GetFieldValueUsPerOp"])
        result["linesFor1000Releases"] = len(lines)
        result["releasedWithThatLine"] = json.loads(lines[0]).get("release", []).__len__()
    server.shutdown()
    print(json.dumps(result, indent=2))


if __name__ == "__main__":
    main()
