#!/usr/bin/python3
"""A served hill in a real headless Chromium, driven by Selenium as a player
would: the form filled in (a source pasted, a file uploaded, a token typed),
each submission followed to its result, the standings read back.

Usage: serve_browser.py BASE_URL HILL WORK_DIR [SHOTS_DIR]
Prints one JSON object with what the browser saw."""

import json
import os
import sys
import tempfile

from selenium import webdriver
from selenium.common.exceptions import StaleElementReferenceException, NoSuchElementException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

base, hill, work = sys.argv[1], sys.argv[2], sys.argv[3]
shots = sys.argv[4] if len(sys.argv) > 4 else None

options = webdriver.ChromeOptions()
options.binary_location = "/usr/bin/chromium"
for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--window-size=1200,900",
             "--user-data-dir=" + tempfile.mkdtemp(dir=work)):
    options.add_argument(flag)
if os.geteuid() == 0:
    options.add_argument("--no-sandbox")
options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
seen = {"submissions": [], "console": []}


def shot(name):
    if shots:
        driver.save_screenshot(os.path.join(shots, name + ".png"))


def text_of(element_id):
    try:
        return driver.find_element(By.ID, element_id).text
    except (StaleElementReferenceException, NoSuchElementException):
        return None


def submit(author, source=None, upload=None, token=None, name=""):
    driver.get(base + "/hills/" + hill + "/submit")
    driver.find_element(By.ID, "author").send_keys(author)
    if token:
        driver.find_element(By.ID, "token").send_keys(token)
    if source:
        driver.find_element(By.ID, "text").send_keys(source)
    if upload:
        driver.find_element(By.ID, "file").send_keys(upload)
    shot("submit-" + name)
    driver.find_element(By.ID, "send").click()
    WebDriverWait(driver, 30).until(lambda d: text_of("follow") is not None or text_of("error") is not None)
    if text_of("error") is not None:
        return {"author": author, "error": text_of("error")}
    given = text_of("new-token")
    shot("submitted-" + name)
    driver.find_element(By.ID, "follow").click()
    WebDriverWait(driver, 120).until(lambda d: text_of("state") in ("done", "refused"))
    shot("result-" + name)
    return {"author": author, "token": given, "state": text_of("state"), "result": text_of("result"),
            "url": driver.current_url}


source = open(os.path.join(work, "seeker.tas")).read()
first = submit("ada", source=source, name="ada")
seen["submissions"].append(first)
seen["submissions"].append(submit("bea", upload=os.path.join(work, "wall.prg"), name="bea"))
seen["submissions"].append(submit("ada", upload=os.path.join(work, "second.tas"), token=first.get("token"), name="ada-again"))
seen["submissions"].append(submit("ada", source=source.replace("Seeker", "Thief"), token="0" * 64, name="wrong-token"))
seen["submissions"].append(submit("cy", upload=os.path.join(work, "third.tas"), name="cy"))
seen["submissions"].append(submit("dan", source="loop: scn\n  jmp nowhere\n", name="broken"))

driver.get(base + "/hills/" + hill + "/")
seen["standings"] = [row.find_elements(By.TAG_NAME, "td")[1].text
                     for row in driver.find_elements(By.CSS_SELECTOR, "#standings tbody tr")]
seen["standings_authors"] = [row.find_elements(By.TAG_NAME, "td")[2].text
                             for row in driver.find_elements(By.CSS_SELECTOR, "#standings tbody tr")]
# The style sheet is the served one: the table has its rules.
seen["header_background"] = driver.find_element(By.CSS_SELECTOR, "#standings th").value_of_css_property("background-color")
shot("standings")
for page in ("pairs", "history", "programs"):
    driver.get(base + "/hills/" + hill + "/" + page)
    shot(page)
driver.get(base + "/hills/" + hill + "/pairs")
cells = driver.find_elements(By.CSS_SELECTOR, "#pairs td:not(.self)")
seen["pair_backgrounds"] = sorted({c.value_of_css_property("background-color") for c in cells})
# A pair's page, and one of its rounds watched in the served player, played
# to its end at once: the page says who won, as the pair's page does.
driver.find_element(By.CSS_SELECTOR, "#pairs td:not(.self) a").click()
WebDriverWait(driver, 60).until(lambda d: d.find_elements(By.CSS_SELECTOR, "#rounds tbody tr"))
first = driver.find_element(By.CSS_SELECTOR, "#rounds tbody tr")
seen["pair_round"] = {"winner": first.get_attribute("data-winner"), "cycles": first.get_attribute("data-cycles")}
watch = first.find_element(By.CSS_SELECTOR, "a.watch").get_attribute("href")
driver.get(watch + "&at=end")
WebDriverWait(driver, 60).until(lambda d: d.find_element(By.ID, "result").get_attribute("data-cycles"))
result = driver.find_element(By.ID, "result")
seen["watched_round"] = {"winner": result.get_attribute("data-winner"), "cycles": result.get_attribute("data-cycles")}
shot("watch")
driver.get(base + "/hills/" + hill + "/")
driver.find_element(By.CSS_SELECTOR, "#standings tbody tr td a").click()
seen["program_page"] = driver.find_element(By.TAG_NAME, "h1").text
shot("program")
seen["console"] = [entry["message"] for entry in driver.get_log("browser")]
driver.quit()
print(json.dumps(seen))
