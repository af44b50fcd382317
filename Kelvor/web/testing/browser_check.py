#!/usr/bin/env python3
"""Drives a headless browser through the web interface's pages: the start page with its included
texts, an upload from the upload page followed to its end, and the reboot form.

browser_check.py <server url> <file to upload> <reboot marker> <hang guard ms>
Prints every state the upload page showed; exits non-zero with the reason when a step failed,
and with 77 when no browser can be driven here. Every wait is on what the step needs (a page
element, the alert, the unit's answer, the marker file that the unit's reboot request leaves);
the hang guard only bounds a wait that never ends, however slowly a loaded machine serves the
browser."""
import os
import shutil
import sys
import tempfile
import time

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support import expected_conditions
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    print("no browser: python3-selenium is not installed")
    sys.exit(77)

driver_path = shutil.which("chromedriver")
if not driver_path or not (shutil.which("chromium") or shutil.which("chromium-browser")):
    print("no browser: chromium or chromium-driver is not installed")
    sys.exit(77)

url, upload, reboot_marker = sys.argv[1], sys.argv[2], sys.argv[3]
guard = int(sys.argv[4]) / 1000.0
# The browser and what it starts get a home of their own, removed at the end, so that nothing
# lands in the user's own (~/.config/chromium, ~/.cache/dconf).
home = tempfile.mkdtemp(prefix="browser-home-")
environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_DATA_HOME=os.path.join(home, ".local/share"),
                   XDG_RUNTIME_DIR=home)
os.environ.update(environment)
options = webdriver.ChromeOptions()
for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                 "--user-data-dir=" + os.path.join(home, "profile")):
    options.add_argument(argument)
try:
    browser = webdriver.Chrome(service=Service(driver_path, env=environment), options=options)
except Exception as error:  # a browser that cannot start here is no browser
    shutil.rmtree(home, ignore_errors=True)
    print("no browser: chromium did not start:", str(error).splitlines()[0])
    sys.exit(77)


def wait_until(condition, what):
    """Waits until condition(browser) is true; fails with `what` once the hang guard is up."""
    try:
        return WebDriverWait(browser, guard, poll_frequency=0.005).until(condition)
    except Exception:
        raise AssertionError("no " + what + " within the hang guard")


try:
    browser.set_page_load_timeout(guard)
    browser.get(url + "/index.shtml")
    assert "Web Server</h2>" in browser.page_source, "the start page lacks its included summary"

    browser.get(url + "/upload.html")
    browser.find_element(By.ID, "file").send_keys(upload)
    browser.find_element(By.ID, "send").click()
    seen, percentages = [], []
    deadline = time.monotonic() + guard
    while time.monotonic() < deadline:
        state = browser.find_element(By.ID, "state").text
        percent = browser.find_element(By.ID, "percent").text
        if state and (not seen or seen[-1] != state):
            seen.append(state)
        if percent and (not percentages or percentages[-1] != int(percent.rstrip("%"))):
            percentages.append(int(percent.rstrip("%")))
        if state in ("Upload complete.", "Upload Failed!") or state.startswith("Refused"):
            break
        time.sleep(0.005)
    if seen and seen[-1] == "Upload complete.":
        # The page shows the unit's state and its own count from two answers: the last share
        # follows the upload's own answer, which a busy browser may take in after the state.
        wait_until(lambda b: b.find_element(By.ID, "percent").text == "100%", "100 % shown")
        if percentages[-1:] != [100]:
            percentages.append(100)
    print("states:", seen)
    print("percentages:", percentages)
    assert seen and seen[-1] == "Upload complete.", "the upload did not complete"
    assert percentages and percentages[-1] == 100 and percentages == sorted(percentages), \
        "the percentage did not run up to 100"
    uploaded = browser.find_element(By.ID, "uploaded").text
    assert uploaded.endswith(upload.rsplit("/", 1)[1]), "the uploaded list lacks the file: " + uploaded

    browser.get(url + "/index.shtml")
    browser.find_element(By.CSS_SELECTOR, "#reboot button").click()
    wait_until(expected_conditions.alert_is_present(), "confirmation of the reboot")
    browser.switch_to.alert.accept()
    # The unit answers the reboot form with no content, so the page stays: the browser is done
    # once the unit has taken the request, which the marker shows.
    wait_until(lambda b: os.path.exists(reboot_marker), "reboot request at the unit")
finally:
    browser.quit()
    shutil.rmtree(home, ignore_errors=True)
