#!/usr/bin/env python3
"""Drives a headless browser through the web interface's pages: the start page with its included
texts, an upload from the upload page followed to its end, and the reboot form.

browser_check.py <server url> <file to upload>
Prints every state the upload page showed; exits non-zero with the reason when a step failed,
and with 77 when no browser can be driven here."""
import shutil
import sys
import time

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
except ImportError:
    print("no browser: python3-selenium is not installed")
    sys.exit(77)

driver_path = shutil.which("chromedriver")
if not driver_path or not (shutil.which("chromium") or shutil.which("chromium-browser")):
    print("no browser: chromium or chromium-driver is not installed")
    sys.exit(77)

url, upload = sys.argv[1], sys.argv[2]
options = webdriver.ChromeOptions()
for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"):
    options.add_argument(argument)
try:
    browser = webdriver.Chrome(service=Service(driver_path), options=options)
except Exception as error:  # a browser that cannot start here is no browser
    print("no browser: chromium did not start:", str(error).splitlines()[0])
    sys.exit(77)

try:
    browser.get(url + "/index.shtml")
    assert "Web Server</h2>" in browser.page_source, "the start page lacks its included summary"

    browser.get(url + "/upload.html")
    browser.find_element(By.ID, "file").send_keys(upload)
    browser.find_element(By.ID, "send").click()
    seen, percentages = [], []
    deadline = time.time() + 60
    while time.time() < deadline:
        state = browser.find_element(By.ID, "state").text
        percent = browser.find_element(By.ID, "percent").text
        if state and (not seen or seen[-1] != state):
            seen.append(state)
        if percent and (not percentages or percentages[-1] != int(percent.rstrip("%"))):
            percentages.append(int(percent.rstrip("%")))
        if state in ("Upload complete.", "Upload Failed!") or state.startswith("Refused"):
            break
        time.sleep(0.005)
    print("states:", seen)
    print("percentages:", percentages)
    assert seen and seen[-1] == "Upload complete.", "the upload did not complete"
    assert percentages and percentages[-1] == 100 and percentages == sorted(percentages), \
        "the percentage did not run up to 100"
    uploaded = browser.find_element(By.ID, "uploaded").text
    assert uploaded.endswith(upload.rsplit("/", 1)[1]), "the uploaded list lacks the file: " + uploaded

    browser.get(url + "/index.shtml")
    browser.find_element(By.CSS_SELECTOR, "#reboot button").click()
    browser.switch_to.alert.accept()
    time.sleep(1)
finally:
    browser.quit()
