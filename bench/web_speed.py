"""The player's module in headless Chromium, in watch.html itself: machine
turns a second on one round played to its end, and the time of a frame (a
cycle and its drawing: the arena, the standings, the counters). Run by
bench/web_speed.sh: python3 bench/web_speed.py WATCH_URL REPEATS FRAMES"""

import json
import os
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

url, repeats, frames = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
options = webdriver.ChromeOptions()
options.binary_location = "/usr/bin/chromium"
with tempfile.TemporaryDirectory() as profile:
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        browser.get(url + "&at=0")
        WebDriverWait(browser, 120).until(lambda b: b.execute_script("return window.tavikPlayerFrame !== undefined"))
        result = browser.execute_script("""
            const e = window.tavikPlayer, repeats = arguments[0], frames = arguments[1];
            const rates = [];
            for (let k = 0; k < repeats; ++k) {
              e.seek(0);
              const start = performance.now();
              while (!e.step(1000)) {}
              rates.push(e.machineTurns() / ((performance.now() - start) / 1000));
            }
            rates.sort((a, b) => b - a);
            const cycles = e.cycle();
            // Frames from cycle 500 on, the arena full: a cycle and its drawing each,
            // the canvas read back so that its drawing is done, not queued.
            e.seek(500);
            const g = document.getElementById('arena').getContext('2d');
            const times = [];
            for (let k = 0; k < frames; ++k) {
              const start = performance.now();
              window.tavikPlayerFrame();
              g.getImageData(0, 0, 1, 1);
              times.push(performance.now() - start);
            }
            times.sort((a, b) => a - b);
            return { cycles, turns: e.machineTurns(), best: rates[0], median: rates[Math.floor(rates.length / 2)],
                     frame_median_ms: times[Math.floor(times.length / 2)],
                     frame_p95_ms: times[Math.floor(times.length * 0.95)] };
        """, repeats, frames)
        print(json.dumps(result))
    finally:
        browser.quit()
