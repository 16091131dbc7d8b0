#!/usr/bin/python3
"""The phone page in a real browser: headless Chromium at a phone's 360 px width, through its
WebDriver, against the real program (sitelog --serve) on loopback. A foreman logs in, opens today's
report of a project, adds two of the project's usual workers with one tap each, types an hour on
the number pad, takes a photo (the camera's file input), saves; the rows are then read back from
the database with the engine's own tool, and the photo through the office's photo store (the
program given as the second argument).

Runs on the encrypted file, or with SITELOG_TEST_ENGINE=postgres on the test server. Exits 77
(skipped) only when Chromium or its driver is not installed."""

import datetime
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

SKIP = 77
PASSWORD = "genba-pass-1"


def fail(text):
    print("FAILED: " + text, file=sys.stderr)
    sys.exit(1)


def find(*names):
    for n in names:
        p = shutil.which(n) or (n if os.path.exists(n) else None)
        if p:
            return p
    return None


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Database:
    """The database the program is pointed at, and a way to query it from outside the program."""

    def __init__(self, folder):
        self.server = os.environ.get("SITELOG_TEST_ENGINE") == "postgres"
        self.env = dict(os.environ)
        if self.server:
            state = os.environ["SITELOG_TEST_PG_STATE"]
            uri = open(os.path.join(state, "uri")).read().strip()
            password = open(os.path.join(state, "password")).read().strip()
            self.name = "web_browser_%d" % os.getpid()
            self.env["PGPASSWORD"] = password
            self.env["SITELOG_DB_PASSWORD"] = password
            self.admin = uri
            self.psql("DROP DATABASE IF EXISTS %s" % self.name, uri)
            self.psql("CREATE DATABASE %s" % self.name, uri)
            self.uri = uri.replace("/postgres?", "/%s?" % self.name)
            self.env["SITELOG_DB"] = self.uri
        else:
            self.path = os.path.join(folder, "Sitelog_DB.db")
            self.env["SITELOG_DB"] = self.path
            self.env.pop("SITELOG_DB_PASSWORD", None)

    def psql(self, sql, uri=None):
        out = subprocess.run(["psql", uri or self.uri, "-At", "-F", "\t", "-v", "ON_ERROR_STOP=1", "-c", sql],
                             env=self.env, capture_output=True, text=True)
        if out.returncode != 0:
            fail("psql: " + out.stderr)
        return out.stdout

    def query(self, sql):
        """Rows of tab-separated texts."""
        if self.server:
            text = self.psql(sql)
        else:
            script = "PRAGMA key = 'KTB7390';\nPRAGMA cipher_page_size = 4096;\n.mode tabs\n" + sql + ";\n"
            out = subprocess.run(["sqlcipher", self.path], input=script, capture_output=True, text=True)
            if out.returncode != 0:
                fail("sqlcipher: " + out.stderr)
            text = out.stdout
        return [line.split("\t") for line in text.splitlines() if line.strip() and line.strip() != "ok"]

    def drop(self):
        if self.server:
            self.psql("DROP DATABASE IF EXISTS %s WITH (FORCE)" % self.name, self.admin)


def main():
    sitelog = sys.argv[1]
    readback = sys.argv[2]
    chromium = find("chromium", "/usr/bin/chromium")
    driver_path = find("chromedriver", "/usr/bin/chromedriver")
    if not chromium or not driver_path:
        print("SKIPPED: Chromium and its driver are not installed (Debian: chromium chromium-driver)")
        return SKIP
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support import expected_conditions as EC
        from selenium.webdriver.support.ui import WebDriverWait
    except ImportError as e:
        fail("python3-selenium is missing (%s); scripts/setup installs it" % e)

    folder = tempfile.mkdtemp(prefix="sitelog-browser-")
    db = Database(folder)
    server = None
    browser = None
    try:
        run = lambda args, **kw: subprocess.run([sitelog] + args, env=db.env, capture_output=True, text=True, **kw)
        made = run(["--demo-db"])
        if made.returncode != 0:
            fail("--demo-db: " + made.stderr)
        added = run(["--add-user", "現場 太郎"], input=PASSWORD + "\n" + PASSWORD + "\n")
        if added.returncode != 0:
            fail("--add-user: " + added.stderr)

        cert, key = os.path.join(folder, "web.crt"), os.path.join(folder, "web.key")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                        "-subj", "/CN=localhost", "-days", "2", "-keyout", key, "-out", cert],
                       check=True, capture_output=True)
        port = free_port()
        server = subprocess.Popen([sitelog, "--serve", "--host", "127.0.0.1", "--port", str(port), "--cert", cert,
                                   "--key", key], env=db.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        printed = []
        while True:
            line = server.stdout.readline()
            if not line:
                fail("the server ended: " + "".join(printed) + server.stderr.read())
            printed.append(line)
            if "SHA-256" in line:
                break
        if not re.search(r"([0-9A-F]{2}:){31}[0-9A-F]{2}", printed[-1]):
            fail("no fingerprint printed: " + printed[-1])

        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        for a in ["--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--disable-gpu",
                  "--ignore-certificate-errors", "--lang=ja", "--window-size=360,740"]:
            options.add_argument(a)
        options.add_experimental_option("mobileEmulation", {
            "deviceMetrics": {"width": 360, "height": 740, "pixelRatio": 3.0},
            "userAgent": "Mozilla/5.0 (Linux; Android 13; Phone) AppleWebKit/537.36 (KHTML, like Gecko) Mobile Safari/537.36"})
        browser = webdriver.Chrome(service=Service(driver_path), options=options)
        # A wait returns as soon as the page is there; its limit only ends a page that never comes,
        # and is long enough that a machine busy with builds cannot fail a sound run.
        wait = WebDriverWait(browser, 120)
        base = "https://127.0.0.1:%d" % port

        browser.get(base + "/")
        wait.until(EC.presence_of_element_located((By.ID, "f_user")))
        if browser.execute_script("return window.innerWidth") != 360:
            fail("the page is not 360 px wide: %s" % browser.execute_script("return window.innerWidth"))
        browser.find_element(By.ID, "f_user").send_keys("現場 太郎")
        browser.find_element(By.ID, "f_password").send_keys(PASSWORD)
        browser.find_element(By.ID, "login").click()

        link = wait.until(EC.element_to_be_clickable((By.CSS_SELECTOR, ".projects a")))
        project = link.find_element(By.TAG_NAME, "b").text
        # The sample data end with a report today: without it, the page makes the day's report.
        today = datetime.date.today().isoformat()
        ids = "SELECT NikkeiID FROM T_ConstructionSitelog WHERE ExecutionManagementNumber = '%s' AND WorkingDate = '%s'" % (
            project, today)
        db.query("; ".join("DELETE FROM %s WHERE NikkeiID IN (%s)" % (t, ids) for t in
                           ["T_MrkLaborer", "T_OutsourcingLaborer", "T_ExistsQualificationPerson",
                            "T_UsingHeavyMachinery"]) + "; DELETE FROM T_ConstructionSitelog WHERE NikkeiID IN (%s)" % ids)
        link.click()
        wait.until(EC.presence_of_element_located((By.ID, "report")))
        if browser.find_element(By.ID, "f_date").get_attribute("value") != datetime.date.today().isoformat():
            fail("today's report was not opened")
        if browser.execute_script("return document.documentElement.scrollWidth") > 360:
            fail("the page scrolls sideways at 360 px")
        if browser.find_element(By.ID, "f_inputman").get_attribute("value") != "現場 太郎":
            fail("the new report's author is not the logged-in user")
        if db.query(ids):
            fail("opening the page stored a report before it was saved")

        # Two of the project's usual workers, one tap each.
        usual = browser.find_elements(By.CSS_SELECTOR, "#own .add-usual")
        if len(usual) < 2:
            fail("fewer than two usual workers offered")
        names = []
        for b in usual[:2]:
            names.append(b.get_attribute("data-name"))
            browser.execute_script("arguments[0].scrollIntoView({block: 'center'})", b)
            b.click()
        cards = [c for c in browser.find_elements(By.CSS_SELECTOR, "#own .worker")
                 if c.find_element(By.NAME, "own_name").get_attribute("value") in names]
        if len(cards) != 2:
            fail("the tapped workers are not in the list (%d)" % len(cards))
        hours = cards[1].find_element(By.NAME, "own_normal")
        if hours.get_attribute("inputmode") != "decimal":
            fail("the hours box does not bring up the number pad")
        browser.execute_script("arguments[0].scrollIntoView({block: 'center'})", hours)
        hours.clear()
        hours.send_keys("7.5")
        weather = browser.find_element(By.CSS_SELECTOR, "input[name=weather][value='晴']")
        browser.execute_script("arguments[0].scrollIntoView({block: 'center'})", weather)
        weather.find_element(By.XPATH, "..").click()
        # Without a work type the editor's check refuses, says why and keeps what was typed.
        browser.find_element(By.ID, "save").click()
        message = wait.until(EC.presence_of_element_located((By.ID, "message")))
        if "工種を入力して下さい。" not in message.text:
            fail("the missing work type was not told: " + message.text)
        if db.query(ids):
            fail("a refused save stored a report")
        kept = [e.get_attribute("value") for e in browser.find_elements(By.NAME, "own_normal")]
        if "7.5" not in kept:
            fail("the typed hours were lost: %s" % kept)
        kousyu = browser.find_element(By.ID, "f_kousyu")
        if not browser.find_elements(By.CSS_SELECTOR, "#dl_kousyu option"):
            fail("no work types suggested")
        browser.execute_script("arguments[0].scrollIntoView({block: 'center'})", kousyu)
        kousyu.send_keys("配管工")

        # A photo from the camera: the phone hands the browser a file, as send_keys does here.
        photo = os.path.join(folder, "IMG_0001.jpg")
        subprocess.run(["convert", "-size", "640x480", "gradient:orange-navy", "-quality", "85", photo],
                       check=True, capture_output=True)

        chooser = browser.find_element(By.ID, "f_photos")
        if chooser.get_attribute("capture") != "environment" or chooser.get_attribute("accept") != "image/*":
            fail("the photo input does not open the camera")
        chooser.send_keys(photo)
        browser.find_element(By.ID, "f_photo_caption").send_keys("配管の状況")
        browser.find_element(By.ID, "save").click()
        wait.until(EC.staleness_of(message))
        message = wait.until(EC.presence_of_element_located((By.ID, "message")))
        # The sample workers work on other sites too: a day over the limit is asked first. The
        # photo waits on the server for the answer.
        if "時間を超える作業員がいます" in message.text:
            if "IMG_0001.jpg" not in browser.find_element(By.ID, "pending").text:
                fail("the chosen photo is not kept for the answer: " + message.text)
            browser.find_element(By.ID, "overlimit").click()
            wait.until(EC.staleness_of(message))
            message = wait.until(EC.presence_of_element_located((By.ID, "message")))
        if "正常に登録されました" not in message.text:
            fail("not saved: " + message.text)

        rows = db.query("SELECT m.Laborer, m.NormalTime, s.Weather FROM T_MrkLaborer m JOIN T_ConstructionSitelog s"
                        " ON s.NikkeiID = m.NikkeiID WHERE s.ExecutionManagementNumber = '%s' AND s.WorkingDate = '%s'"
                        " ORDER BY m.RomuId" % (project, today))
        if len(rows) != 2:
            fail("expected 2 labour rows, found %d: %s" % (len(rows), rows))
        stored = {r[0]: float(r[1]) for r in rows}
        if stored.get(names[0]) != 8.0 or stored.get(names[1]) != 7.5:
            fail("stored hours: %s" % rows)
        if rows[0][2] != "晴":
            fail("stored weather: %s" % rows[0][2])
        record = db.query("SELECT r.SavedBy, r.SavedVia FROM T_ReportSaveRecord r JOIN T_ConstructionSitelog s"
                          " ON s.NikkeiID = r.NikkeiID WHERE s.ExecutionManagementNumber = '%s' AND s.WorkingDate = '%s'"
                          % (project, today))
        if record != [["現場 太郎", "phone"]]:
            fail("save record: %s" % record)
        # The photo is shown on the page (through its logged-in route) and read by the office.
        thumbs = browser.find_elements(By.CSS_SELECTOR, "#photos .thumbs img")
        if len(thumbs) != 1:
            fail("expected one photo on the page, found %d" % len(thumbs))
        browser.execute_script("arguments[0].scrollIntoView({block: 'center'})", thumbs[0])
        wait.until(lambda b: b.execute_script(
            "return arguments[0].complete && arguments[0].naturalWidth > 0", thumbs[0]))
        read = subprocess.run([readback, project, today], env=db.env, capture_output=True, text=True)
        if read.returncode != 0:
            fail("photo read-back: " + read.stderr)
        photos = [line.split("\t") for line in read.stdout.splitlines()]
        if photos != [["jpg", "配管の状況", str(os.path.getsize(photo)), "hash-ok", "640x480", "240x180"]]:
            fail("photos read by the office: %s" % photos)
        # The account removed on the office PC: the phone's next request goes to the login page.
        removed = run(["--remove-user", "現場 太郎"])
        if removed.returncode != 0:
            fail("--remove-user: " + removed.stderr)
        browser.get(base + "/")
        wait.until(EC.presence_of_element_located((By.ID, "f_user")))
        print("saved %d labour rows and a photo of %s on %s (%s)" % (len(rows), project, today,
                                                          "server" if db.server else "file"))
    finally:
        if browser:
            browser.quit()
        if server:
            server.send_signal(signal.SIGTERM)
            try:
                server.wait(timeout=20)
            except subprocess.TimeoutExpired:
                server.kill()
        db.drop()
        shutil.rmtree(folder, ignore_errors=True)
    if server.returncode != 0:
        fail("the server ended with %d" % server.returncode)
    return 0


if __name__ == "__main__":
    sys.exit(main())
