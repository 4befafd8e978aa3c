#!/usr/bin/env python3
"""Scripted makes through quelvo-console on the bundled skin site, as a console script runs them.

Each make loads a template page, fills its items, presses its make button and, as soon as the
result page is the document, loads the next template. Counted: loads that answered for another
page than the one asked for, and makes whose picture never came. A check run by hand, not a test:

    bench/makeloop/make_loop.py [--makes 1000] [--build build]

Prints one JSON object. Traffic goes only to the site it starts on 127.0.0.1; it stops by itself.
"""
import argparse
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import time
import urllib.request

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "clients" / "python"))

from quelvo_console import Console  # noqa: E402

ITEMS = ["usernick", "userannouncement", "usergender", "userage", "userbirthday", "usergroup",
         "userlunar", "userconstellation", "qzonenick", "useraddress", "userreflections"]


def picture_came(base: str, qq: str, timeout: float) -> bool:
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            with urllib.request.urlopen(f"{base}bg/{qq}.gif", timeout=5) as reply:
                if reply.read(3) == b"GIF":
                    return True
        except OSError:
            pass
        time.sleep(0.05)
    return False


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--makes", type=int, default=1000)
    parser.add_argument("--build", default=str(ROOT / "build"))
    args = parser.parse_args()
    makes = max(1, min(args.makes, 10000))
    build = pathlib.Path(args.build)

    data = tempfile.TemporaryDirectory()
    site = subprocess.Popen([str(build / "skinsite" / "quelvo-skinsite"), "--port", "0",
                             "--data-dir", data.name, "--max-pictures", str(makes + 10)],
                            stdout=subprocess.PIPE, text=True)
    base = site.stdout.readline().strip()
    env = {"QT_QPA_PLATFORM": "offscreen",
           "QTWEBENGINE_CHROMIUM_FLAGS": "--no-sandbox --disable-gpu"}
    wrong_loads = []
    lost = []
    started = time.monotonic()
    try:
        with Console(build / "console" / "quelvo-console", env=env) as console:
            window = console.browserWindow()
            for i in range(makes):
                template = 1 + i % 48
                address = f"{base}{template}.html"
                loaded = console.load(address)
                bound = console.Bind(None, window)
                shown = console.GetPageText("URL") if bound else ""
                if not loaded or shown != address:
                    wrong_loads.append({"make": i, "load": loaded, "bound": shown})
                    continue
                qq = str(100000 + i)
                console.SetFieldValue("qq", 0, qq)
                for item in ITEMS:
                    console.SetFieldValue(item, 0, f"{item} {i}")
                console.ClickButton("btnmake", 1)
                # The next load goes out as soon as the result is the document.
                deadline = time.monotonic() + 30
                while time.monotonic() < deadline:
                    if console.Bind(None, window) and "/make" in console.GetPageText("URL"):
                        break
                    console.wait(5)
                if not picture_came(base, qq, 30):
                    lost.append(i)
    finally:
        site.terminate()
        site.wait(10)
        data.cleanup()
    print(json.dumps({"makes": makes, "wrong_loads": len(wrong_loads), "lost_makes": len(lost),
                      "first_wrong": wrong_loads[:5], "first_lost": lost[:5],
                      "seconds": round(time.monotonic() - started, 1)}))
    return 0 if not wrong_loads and not lost else 1


if __name__ == "__main__":
    sys.exit(main())
