"""The browser player in headless Chromium, driven by Selenium: recorded
rounds played to their end in watch.html show the recorded winner and
cycles; its machines at a few cycles are those of tavik-cli trace --json;
play.html assembles, reports a mistake at its line and plays; a hill site's
pair page links rounds that play; an address that is no match is one
message; and no page breaks its Content-Security-Policy.

Run by CTest: python3 web_player_test.py TAVIK_CLI SOURCE_DIR. Exits 77
(skipped) only when the player's module was not built (no Emscripten).
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from urllib.parse import quote

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

CLI = SOURCE = None
WAIT_SECONDS = 120  # a bound on a wait for a condition, never a sleep


def cli(*args, cwd=None):
    return subprocess.run([CLI, *args], cwd=cwd, check=True, capture_output=True, text=True).stdout


def new_browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--allow-file-access-from-files", "--window-size=1200,900", f"--user-data-dir={profile}"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


class PlayerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="tavik-web-")
        cls.player = os.path.join(cls.dir, "player")
        cls.browser = new_browser(os.path.join(cls.dir, "profile"))
        # The player's files, as tavik-cli watch --player writes them.
        records = os.path.join(cls.dir, "first.jsonl")
        cli("match", "--rounds", "1", "--rounds-out", records, os.path.join(SOURCE, "examples", "hunter.prg"),
            os.path.join(SOURCE, "examples", "rover.prg"))
        cli("watch", records, "--player", cls.player)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        shutil.rmtree(cls.dir, ignore_errors=True)

    def tearDown(self):
        # No page may break its policy: no inline script, nothing fetched.
        for entry in self.browser.get_log("browser"):
            self.assertNotIn("Content Security Policy", entry["message"])

    def example(self, name):
        return os.path.join(SOURCE, "examples", name)

    def open(self, url):
        self.browser.get("about:blank")  # a new document even when only the fragment differs
        self.browser.get(url)

    def wait_for(self, script):
        return WebDriverWait(self.browser, WAIT_SECONDS).until(lambda b: b.execute_script(script))

    def result(self):
        return self.wait_for("const r = document.getElementById('result');"
                             "return r.dataset.winner === undefined ? null : [r.dataset.winner, r.dataset.cycles];")

    def recorded(self, name, options, programs):
        """Plays a run with tavik-cli match --rounds-out; returns its rounds with their watch links."""
        records = os.path.join(self.dir, name + ".jsonl")
        cli("match", *options, "--rounds-out", records, *[self.example(p) for p in programs], cwd=self.dir)
        with open(records) as f:
            lines = [json.loads(line) for line in f if line.strip()]
        listing = cli("watch", records, "--player", self.player)
        links = re.findall(r"^  (file://\S+)$", listing, re.M)
        rounds = lines[1:]
        self.assertEqual(len(links), len(rounds), listing)
        for r, link in zip(rounds, links):
            r["link"] = link
            r["game_winner"] = 0 if r["winner"] == 0 else r["slots"].index(r["winner"]) + 1
        return rounds

    def test_recorded_rounds_end_as_recorded(self):
        with open(os.path.join(self.dir, "slow.ini"), "w") as f:
            f.write("mov=2\ncrt=3\nkll=1\n")
        runs = [
            ("pairs-large", ["--pairs", "--rounds", "2", "--seed", "11"], ["hunter.prg", "phalanx.prg", "rover.prg"]),
            ("melee-small", ["--grid", "20", "--rounds", "3", "--seed", "5"],
             ["breeder.prg", "flood.prg", "hunter.prg", "phalanx.prg", "rover.prg", "turret.prg"]),
            ("sources-delays", ["--rounds", "3", "--seed", "9", "--cycle-limit", "900", "--settings", "slow.ini"],
             ["hunter.tas", "rover.tas", "breeder.tas"]),
            ("pairs-small-delays", ["--grid", "20", "--pairs", "--rounds", "2", "--seed", "2", "--settings", "slow.ini"],
             ["flood.tas", "turret.prg", "phalanx.prg"]),
        ]
        decided = draws = 0
        for name, options, programs in runs:
            for r in self.recorded(name, options, programs):
                with self.subTest(run=name, round=r["round"]):
                    self.open(r["link"] + "&at=end")
                    self.assertEqual(self.result(), [str(r["game_winner"]), str(r["cycles"])])
                    self.assertEqual(self.browser.find_element(By.ID, "cycle").text, str(r["cycles"]))
                    text = self.browser.find_element(By.ID, "result").text
                    self.assertIn("Draw" if r["winner"] == 0 else "won in", text)
                    decided += r["winner"] != 0
                    draws += r["winner"] == 0
        self.assertGreater(decided, 0)
        self.assertGreater(draws, 0)

    def test_a_round_played_at_full_speed_and_the_fastest_ends_the_same(self):
        r = self.recorded("one-pair", ["--rounds", "1", "--seed", "21"], ["hunter.prg", "rover.prg"])[0]
        self.open(r["link"])
        self.browser.find_element(By.ID, "speed-fast").click()
        self.wait_for("return Number(document.getElementById('cycle').textContent) >= 20")
        self.browser.find_element(By.ID, "speed-fastest").click()
        self.assertEqual(self.result(), [str(r["game_winner"]), str(r["cycles"])])
        # The slider back to an early cycle replays the same match to it.
        self.browser.execute_script("const s = document.getElementById('seek'); s.value = '5';"
                                    "s.dispatchEvent(new Event('input'));")
        self.assertEqual(self.browser.find_element(By.ID, "cycle").text, "5")
        self.assertIsNone(self.browser.execute_script("return document.getElementById('result').dataset.winner ?? null"))
        body = self.browser.find_element(By.TAG_NAME, "body")
        body.send_keys(".")
        self.assertEqual(self.browser.find_element(By.ID, "cycle").text, "6")

    def test_machines_at_a_few_cycles_are_those_of_trace(self):
        files = [self.example(p) for p in ("hunter.prg", "breeder.tas", "rover.prg")]
        records = os.path.join(self.dir, "trace.jsonl")
        for grid in ("40", "20"):
            cli("match", "--grid", grid, "--rounds", "1", "--seed", "3", "--rounds-out", records, *files, cwd=self.dir)
            link = cli("watch", records, "--round", "1", "--player", self.player).strip()
            seed = re.search(r"[#&]seed=(\d+)", link).group(1)
            for cycles in (1, 37, 250):
                with self.subTest(grid=grid, cycles=cycles):
                    args = ["trace", "--grid", grid, "--seed", seed, "--cycles", str(cycles), "--json"]
                    for f in files:
                        args += ["--program", f]
                    traced = json.loads(cli(*args, cwd=self.dir))
                    self.open(f"{link}&at={cycles}")
                    self.wait_for("return window.tavikPlayer !== undefined")
                    self.assertEqual(self.browser.find_element(By.ID, "cycle").text, str(traced["cycle_count"]))
                    machines = self.browser.execute_script("return window.tavikPlayer.machines()")
                    self.assertTrue(traced["machines"])
                    self.assertEqual(machines, traced["machines"])
                    # The standings: each program's live machines and generation.
                    rows = self.browser.find_elements(By.CSS_SELECTOR, "#standings tbody tr")
                    shown = {r.find_elements(By.TAG_NAME, "td")[2].text.split(":")[0]:
                             [c.text for c in r.find_elements(By.TAG_NAME, "td")[3:5]] for r in rows}
                    for p in traced["programs"]:
                        self.assertEqual(shown[str(p["slot"])], [str(p["live"]), str(p["max_generation"])])

    def test_the_inspector_shows_the_machine_clicked(self):
        r = self.recorded("inspect", ["--rounds", "1", "--seed", "4"], ["hunter.prg", "rover.prg"])[0]
        self.open(r["link"] + "&at=10")
        m = self.wait_for("return window.tavikPlayer && window.tavikPlayer.machines()[0]")
        arena = self.browser.find_element(By.ID, "arena")
        # Cells of 10 pixels from (10, 10); the click goes to the cell's middle.
        x, y = 10 + (m["x"] - 1) * 10 + 5, 10 + (m["y"] - 1) * 10 + 5
        webdriver.ActionChains(self.browser).move_to_element_with_offset(
            arena, x - arena.size["width"] // 2, y - arena.size["height"] // 2).click().perform()
        facts = self.wait_for("const i = document.getElementById('inspector');"
                              "return i.hidden ? null : document.getElementById('inspector-facts').textContent")
        self.assertIn(f"({m['x']}, {m['y']})", facts)
        self.assertIn(f"IP{m['ip']}", facts)
        regs = self.browser.find_elements(By.CSS_SELECTOR, "#inspector-regs li")
        self.assertEqual([li.text for li in regs], [f"#{k + 1} {v}" for k, v in enumerate(m["regs"])])
        self.browser.find_element(By.TAG_NAME, "body").send_keys("\ue00c")  # Escape
        self.assertTrue(self.browser.execute_script("return document.getElementById('inspector').hidden"))

    def test_an_address_that_is_no_match_is_one_message(self):
        for fragment, says in [("", "names no match"), ("#seed=1&p=%3Cb%3Ehi", "not base64url"),
                               ("#grid=7&seed=1&p=AA", "grid must be 40 or 20"),
                               ("#seed=1&d=00000000000000aa", "is not one of this site's programs")]:
            with self.subTest(fragment=fragment):
                self.open("file://" + quote(os.path.join(self.player, "watch.html")) + fragment)
                message = self.wait_for("const m = document.getElementById('message');"
                                        "return m.hidden ? null : m.textContent")
                self.assertTrue(message.startswith("This address is not a match: "), message)
                self.assertIn(says, message)
                self.assertEqual(self.browser.find_elements(By.CSS_SELECTOR, "#message *"), [])  # text, not markup

    def play_page(self):
        self.open("file://" + quote(os.path.join(self.player, "play.html")))
        self.wait_for("return window.tavikPlay !== undefined")

    def paste(self, name, text):
        field = self.browser.find_element(By.ID, "paste-name")
        field.clear()
        field.send_keys(name)
        self.browser.execute_script("document.getElementById('paste').value = arguments[0]", text)
        self.browser.find_element(By.ID, "paste-add").click()

    def test_play_page_reports_a_mistake_at_its_line_and_plays(self):
        self.play_page()
        self.paste("broken.tas", ".name Broken\nlook: scn\n  cmp #1, 2\n  jmp <b>kill</b>\n")
        messages = [e.text for e in self.browser.find_elements(By.CSS_SELECTOR, "#programs .msg-error")]
        self.assertTrue(any(m.startswith("broken.tas:4:") and ": error: " in m for m in messages), messages)
        self.assertEqual(self.browser.find_elements(By.CSS_SELECTOR, "#programs b"), [])  # shown as text
        # The checker's warning of a program file, at its line.
        self.paste("odd.prg", "Odd\nmov\nmov 5\n")
        warnings = [e.text for e in self.browser.find_elements(By.CSS_SELECTOR, "#programs .msg-warning")]
        self.assertTrue(any(w.startswith("odd.prg:3:") for w in warnings), warnings)
        # Files opened from the disk, read in the page.
        self.browser.find_element(By.ID, "files").send_keys(
            self.example("hunter.tas") + "\n" + self.example("rover.prg"))
        self.wait_for("return window.tavikPlay.list.length === 4")
        self.browser.find_element(By.CSS_SELECTOR, "#grid option[value='20']").click()
        self.browser.find_element(By.ID, "seed").send_keys("42")
        self.browser.find_element(By.ID, "tournament").click()
        winner, cycles = self.result()
        # The same match as tavik-cli plays with the three that assembled.
        odd = os.path.join(self.dir, "odd.prg")
        with open(odd, "w") as f:
            f.write("Odd\nmov\nmov 5\n")
        args = ["trace", "--grid", "20", "--seed", "42", "--cycles", cycles, "--json"]
        for f in (odd, self.example("hunter.tas"), self.example("rover.prg")):
            args += ["--program", f]
        traced = json.loads(cli(*args, cwd=self.dir))
        self.assertEqual(int(winner), traced["winner"])
        self.assertIn("grid=20", self.browser.current_url)
        self.assertEqual(self.browser.execute_script("return window.tavikPlayer.machines()"), traced["machines"])

    def test_play_page_takes_round_records_and_their_programs(self):
        rounds = self.recorded("for-page", ["--rounds", "3", "--seed", "6"], ["hunter.tas", "turret.prg"])
        self.play_page()
        self.browser.find_element(By.ID, "files").send_keys(
            self.example("hunter.tas") + "\n" + self.example("turret.prg"))
        self.wait_for("return window.tavikPlay.list.length === 2")
        self.browser.find_element(By.ID, "records").send_keys(os.path.join(self.dir, "for-page.jsonl"))
        links = self.wait_for("const a = document.querySelectorAll('#rounds a.watch');"
                              "return a.length === 3 ? Array.from(a, (x) => x.href) : null")
        for r, link in zip(rounds, links):
            with self.subTest(round=r["round"]):
                self.open(link + "&at=end")
                self.assertEqual(self.result(), [str(r["game_winner"]), str(r["cycles"])])

    def test_the_evolvers_report_links_its_best_program_to_the_player(self):
        run = os.path.join(self.dir, "run.db")
        cli("evolve", "--against", self.example("rover.prg"), "--out", os.path.join(self.dir, "bred"),
            "--state", run, "--population", "3", "--rounds", "2", "--seed", "4", "--generations", "2", cwd=self.dir)
        page = os.path.join(self.dir, "report", "best #1.html")  # a name that must be escaped in an address
        os.makedirs(os.path.dirname(page))
        cli("evolve", "--report", page, "--state", run, cwd=self.dir)
        self.open("file://" + quote(page))
        best = self.browser.find_element(By.CSS_SELECTOR, "#generations tbody tr:last-child td:last-child").text
        self.browser.find_element(By.CSS_SELECTOR, "#player a").click()
        self.wait_for("return window.tavikPlayer !== undefined && Number(document.getElementById('cycle').textContent) > 0")
        self.assertIn("/best%20%231-player/watch.html#", self.browser.current_url)
        names = self.browser.execute_script("return window.tavikPlayer.programs().map((p) => p.name)")
        self.assertEqual(names, [best])

    def test_a_hill_sites_pair_page_links_rounds_that_play(self):
        hill = os.path.join(self.dir, "club.hill")
        cli("hill", "new", hill, "--size", "3", "--rounds", "3", "--cycle-limit", "3000", "--seed", "8")
        cli("hill", "add", hill, *[self.example(p) for p in ("hunter.prg", "rover.prg", "turret.prg")])
        site = os.path.join(self.dir, "site")
        cli("hill", "site", hill, site)
        self.open("file://" + quote(os.path.join(site, "pairs.html")))
        pair = self.browser.find_element(By.CSS_SELECTOR, "#pairs td a").get_attribute("href")
        self.open(pair)
        rows = [(r.get_attribute("data-winner"), r.get_attribute("data-cycles"),
                 r.find_element(By.CSS_SELECTOR, "a.watch").get_attribute("href"))
                for r in self.browser.find_elements(By.CSS_SELECTOR, "#rounds tbody tr")]
        self.assertEqual(len(rows), 3)
        for winner, cycles, link in rows:
            with self.subTest(link=link):
                self.assertIn("&d=", link)
                self.open(link + "&at=end")
                self.assertEqual(self.result(), [winner, cycles])


if __name__ == "__main__":
    CLI, SOURCE, module = sys.argv[1], sys.argv[2], sys.argv[3]
    with open(module) as f:
        if "TavikModule" not in f.read(4096):
            print(f"skipped: the player's module was not built ({module}: emscripten missing)")
            sys.exit(77)
    unittest.main(argv=sys.argv[:1], verbosity=2)
