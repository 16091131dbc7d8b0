#!/usr/bin/python3
"""The phone page on a site without signal, in a real browser: headless Chromium at 360 x 740
against the real program (sitelog --serve). The network is switched off through the browser's
developer protocol (Network.emulateNetworkConditions) and, so that the page's service worker is
cut off as well, at a small proxy between the browser and the server, which can also lose the
server's answers on the way back.

1. A report with a photo written offline is kept on the phone ("未送信（電波が戻ると送信します）"),
   the page opens again offline, and with the network back the report arrives once, photo bytes
   and all.
2. A report sent again after its answer was lost is stored once.
3. A colleague's change made while the phone was offline is offered as online (この画面の内容で
   上書き), with what the foreman typed kept.
On the file, the server runs with the office's own certificate authority, which must verify its
certificate (openssl verify), keep its key to the owner, and be offered on the login page.

Runs on the encrypted file, or with SITELOG_TEST_ENGINE=postgres on the test server. Exits 77
(skipped) only when Chromium or its driver is not installed."""

import datetime
import os
import re
import select
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import PASSWORD, SKIP, Database, fail, find, free_port  # noqa: E402

SCREENSHOTS = os.environ.get("SITELOG_SCREENSHOTS")  # a folder to keep the phone's screens in


class Proxy(threading.Thread):
    """An HTTP CONNECT proxy to the server: "up" passes everything, "down" refuses every connection
    and closes the open ones (no signal), "lose" passes requests but drops the server's answer to
    a large upload (a report with its photo) and closes the connection."""

    def __init__(self, target_port):
        super().__init__(daemon=True)
        self.target = target_port
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(64)
        self.port = self.listener.getsockname()[1]
        self.mode = "up"
        self.lost = 0
        self.open = set()
        self.lock = threading.Lock()

    def set_mode(self, mode):
        self.mode = mode
        if mode == "down":
            with self.lock:
                for s in list(self.open):
                    try:
                        s.close()
                    except OSError:
                        pass
                self.open.clear()

    def run(self):
        while True:
            client, _ = self.listener.accept()
            threading.Thread(target=self.tunnel, args=(client,), daemon=True).start()

    def tunnel(self, client):
        head = b""
        while b"\r\n\r\n" not in head:
            part = client.recv(4096)
            if not part:
                client.close()
                return
            head += part
        if self.mode == "down" or not head.startswith(b"CONNECT"):
            client.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
            client.close()
            return
        server = socket.create_connection(("127.0.0.1", self.target))
        client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
        with self.lock:
            self.open.update([client, server])
        sent_since_answer = 0
        try:
            while True:
                ready, _, _ = select.select([client, server], [], [], 60)
                if not ready:
                    break
                if client in ready:
                    data = client.recv(65536)
                    if not data:
                        break
                    sent_since_answer += len(data)
                    server.sendall(data)
                if server in ready:
                    data = server.recv(65536)
                    if not data:
                        break
                    if self.mode == "lose" and sent_since_answer > 20000:
                        # The server has answered the upload: the answer never reaches the phone.
                        self.lost += 1
                        break
                    sent_since_answer = 0
                    client.sendall(data)
        except OSError:
            pass
        finally:
            with self.lock:
                self.open.discard(client)
                self.open.discard(server)
            for s in (client, server):
                try:
                    s.close()
                except OSError:
                    pass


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

    folder = tempfile.mkdtemp(prefix="sitelog-offline-")
    db = Database(folder)
    server = None
    browser = None
    try:
        run = lambda args, **kw: subprocess.run([sitelog] + args, env=db.env, capture_output=True, text=True, **kw)
        made = run(["--demo-db"])
        if made.returncode != 0:
            fail("--demo-db: " + made.stderr)
        added = run(["--add-user", "現場 花子"], input=PASSWORD + "\n" + PASSWORD + "\n")
        if added.returncode != 0:
            fail("--add-user: " + added.stderr)

        port = free_port()
        command = [sitelog, "--serve", "--host", "127.0.0.1", "--port", str(port)]
        if db.server:
            # The authority would be kept beside the program for a server database: the file's run
            # checks it; this one brings a certificate of its own, as an office may.
            cert, key = os.path.join(folder, "web.crt"), os.path.join(folder, "web.key")
            subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                            "-nodes", "-subj", "/CN=localhost", "-days", "2", "-keyout", key, "-out", cert],
                           check=True, capture_output=True)
            command += ["--cert", cert, "--key", key]
        server = subprocess.Popen(command, env=db.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        printed = []
        last = "SHA-256" if db.server else "認証局の指紋"
        while not printed or last not in printed[-1]:
            line = server.stdout.readline()
            if not line:
                fail("the server ended: " + "".join(printed) + server.stderr.read())
            printed.append(line)
        ca_fingerprint = None
        if not db.server:
            # The office's authority beside the database: its certificate verifies the server's.
            web = os.path.join(folder, "web")
            ca, server_cert = os.path.join(web, "sitelog-ca.crt"), os.path.join(web, "sitelog-web.crt")
            verify = subprocess.run(["openssl", "verify", "-CAfile", ca, "-purpose", "sslserver",
                                     "-verify_ip", "127.0.0.1", server_cert], capture_output=True, text=True)
            if verify.returncode != 0 or ": OK" not in verify.stdout:
                fail("the authority does not verify the server's certificate: " + verify.stdout + verify.stderr)
            for secret in ("sitelog-ca.key", "sitelog-web.key"):
                mode = stat.S_IMODE(os.stat(os.path.join(web, secret)).st_mode)
                if mode != 0o600:
                    fail("%s is readable by others (%o)" % (secret, mode))
            ca_fingerprint = re.search(r"([0-9A-F]{2}:){31}[0-9A-F]{2}", printed[-1]).group(0)
            pem_fp = subprocess.run(["openssl", "x509", "-in", ca, "-noout", "-fingerprint", "-sha256"],
                                    capture_output=True, text=True).stdout.strip().split("=")[1]
            if pem_fp != ca_fingerprint:
                fail("printed authority fingerprint %s, the file's %s" % (ca_fingerprint, pem_fp))

        proxy = Proxy(port)
        proxy.start()
        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        for a in ["--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--disable-gpu",
                  "--ignore-certificate-errors", "--lang=ja", "--window-size=360,740",
                  "--proxy-server=http://127.0.0.1:%d" % proxy.port, "--proxy-bypass-list=<-loopback>"]:
            options.add_argument(a)
        options.add_experimental_option("mobileEmulation", {
            "deviceMetrics": {"width": 360, "height": 740, "pixelRatio": 3.0},
            "userAgent": "Mozilla/5.0 (Linux; Android 13; Phone) AppleWebKit/537.36 (KHTML, like Gecko) Mobile Safari/537.36"})
        browser = webdriver.Chrome(service=Service(driver_path), options=options)
        wait = WebDriverWait(browser, 30)
        base = "https://127.0.0.1:%d" % port
        shots = [0]

        def shot(name):
            if SCREENSHOTS:
                shots[0] += 1
                browser.save_screenshot(os.path.join(SCREENSHOTS, "%02d-%s.png" % (shots[0], name)))

        def network(on):
            browser.execute_cdp_cmd("Network.enable", {})
            browser.execute_cdp_cmd("Network.emulateNetworkConditions", {
                "offline": not on, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
            proxy.set_mode("up" if on else "down")

        def scroll_to(e):
            browser.execute_script("arguments[0].scrollIntoView({block: 'center'})", e)
            return e

        def text_of(element_id):
            found = browser.find_elements(By.ID, element_id)
            return found[0].text if found else ""

        def until_sent():
            try:
                WebDriverWait(browser, 60).until(lambda b: waiting_count() == 0)
            except Exception:
                fail("the waiting reports were not sent: %s / %s" % (
                    text_of("queue"), [l for l in browser.get_log("browser") if "/weather/" not in l["message"]]))

        def waiting_count():
            return browser.execute_script(
                "return new Promise(function (ok) { queued().then(function (i) { ok(i.length); }, function () { ok(-1); }); });")

        browser.get(base + "/")
        wait.until(EC.presence_of_element_located((By.ID, "f_user")))
        if ca_fingerprint:
            if browser.find_element(By.ID, "ca_fingerprint").get_attribute("textContent") != ca_fingerprint:
                fail("the login page shows another fingerprint")
            browser.find_element(By.CSS_SELECTOR, "#trust summary").click()
            shot("login-trust")
            der = browser.execute_script(
                "return fetch('/sitelog-ca.crt').then(function (r) { return r.arrayBuffer(); })"
                ".then(function (b) { return b.byteLength; });")
            if not der or der < 200:
                fail("the authority's certificate is not offered for download (%s)" % der)
        browser.find_element(By.ID, "f_user").send_keys("現場 花子")
        browser.find_element(By.ID, "f_password").send_keys(PASSWORD)
        browser.find_element(By.ID, "login").click()
        wait.until(EC.element_to_be_clickable((By.CSS_SELECTOR, ".projects a")))
        manifest = browser.execute_script(
            "return fetch(document.querySelector('link[rel=manifest]').href).then(function (r) { return r.json(); });")
        if manifest.get("name") != "工事日報管理" or manifest.get("display") != "standalone" or not any(
                i.get("sizes") == "512x512" for i in manifest.get("icons", [])):
            fail("manifest: %s" % manifest)
        # The service worker takes the page over; then every page opened is kept on the phone.
        WebDriverWait(browser, 30).until(lambda b: b.execute_script(
            "return !!navigator.serviceWorker.controller"))
        browser.refresh()
        links = wait.until(lambda b: b.find_elements(By.CSS_SELECTOR, ".projects a"))
        projects = [l.find_element(By.TAG_NAME, "b").text for l in links]
        if len(projects) < 3:
            fail("fewer than three running projects in the sample data")
        today = datetime.date.today().isoformat()

        def remove_reports(project, day):
            ids = ("SELECT NikkeiID FROM T_ConstructionSitelog WHERE ExecutionManagementNumber = '%s'"
                   " AND WorkingDate = '%s'" % (project, day))
            db.query("; ".join("DELETE FROM %s WHERE NikkeiID IN (%s)" % (t, ids) for t in
                               ["T_MrkLaborer", "T_OutsourcingLaborer", "T_ExistsQualificationPerson",
                                "T_UsingHeavyMachinery", "T_ReportPhoto"])
                     + "; DELETE FROM T_ConstructionSitelog WHERE NikkeiID IN (%s)" % ids)

        def reports_of(project, day):
            return db.query("SELECT NikkeiID, Kousyu, WorkDetail FROM T_ConstructionSitelog WHERE"
                            " ExecutionManagementNumber = '%s' AND WorkingDate = '%s'" % (project, day))

        def open_project(project):
            browser.get(base + "/report?project=" + project)
            wait.until(EC.presence_of_element_located((By.ID, "report")))

        def write(kousyu, worker, memo, photo):
            """Types a report of one worker (a name of no other site: no over-limit question)."""
            weather = browser.find_element(By.CSS_SELECTOR, "input[name=weather][value='晴']")
            scroll_to(weather).find_element(By.XPATH, "..").click()
            scroll_to(browser.find_element(By.ID, "f_kousyu")).clear()
            browser.find_element(By.ID, "f_kousyu").send_keys(kousyu)
            memo_box = scroll_to(browser.find_element(By.ID, "f_workdetail"))
            memo_box.clear()
            memo_box.send_keys(memo)
            card = browser.find_elements(By.CSS_SELECTOR, "#own .worker")[-1]
            scroll_to(card.find_element(By.NAME, "own_name")).send_keys(worker)
            card.find_element(By.NAME, "own_normal").send_keys("8")
            if photo:
                browser.find_element(By.ID, "f_photos").send_keys(photo)

        def save():
            old = browser.find_element(By.ID, "report")
            scroll_to(browser.find_element(By.ID, "save")).click()
            wait.until(EC.staleness_of(old))
            wait.until(EC.presence_of_element_located((By.ID, "report")))

        # 1. Written offline, kept on the phone, sent once when the network is back.
        first = projects[0]
        remove_reports(first, today)
        open_project(first)
        network(False)
        browser.refresh()
        wait.until(EC.presence_of_element_located((By.ID, "offline_note")))
        if browser.find_element(By.ID, "f_date").get_attribute("value") != today:
            fail("offline, the page is not today's report")
        photo = os.path.join(folder, "IMG_0100.jpg")
        subprocess.run(["convert", "-size", "800x600", "plasma:fractal", "-quality", "92", photo],
                       check=True, capture_output=True)
        if os.path.getsize(photo) < 40000:
            fail("the test photo is too small to tell an upload (%d bytes)" % os.path.getsize(photo))
        write("配管工", "電波 無太郎", "電波のない現場で書いた日報", photo)
        shot("offline-written")
        save()
        note = wait.until(EC.presence_of_element_located((By.ID, "queued_message")))
        if note.text != "未送信（電波が戻ると送信します）":
            fail("offline save says: " + note.text)
        wait.until(lambda b: "1件" in text_of("queue_count"))
        if browser.find_element(By.ID, "f_kousyu").get_attribute("value") != "配管工":
            fail("the kept report's form does not show what was typed")
        shot("offline-kept")
        if reports_of(first, today):
            fail("a report was stored while the phone had no network")
        # The page opens again without network, with the report still waiting.
        browser.refresh()
        wait.until(EC.presence_of_element_located((By.ID, "offline_note")))
        wait.until(lambda b: "1件" in text_of("queue_count"))
        network(True)
        browser.get(base + "/")
        until_sent()
        shot("online-sent")
        rows = reports_of(first, today)
        if len(rows) != 1 or rows[0][1] != "配管工":
            fail("expected the report once, found %s" % rows)
        labour = db.query("SELECT Laborer, NormalTime FROM T_MrkLaborer WHERE NikkeiID = %s" % rows[0][0])
        if [(l[0], float(l[1])) for l in labour] != [("電波 無太郎", 8.0)]:
            fail("stored labour: %s" % labour)
        read = subprocess.run([readback, first, today], env=db.env, capture_output=True, text=True)
        if read.returncode != 0:
            fail("photo read-back: " + read.stderr)
        photos = [line.split("\t") for line in read.stdout.splitlines()]
        if len(photos) != 1 or photos[0][2] != str(os.path.getsize(photo)) or photos[0][3] != "hash-ok":
            fail("photos read by the office: %s" % photos)

        # 2. The answer lost on the way back: sent again, stored once.
        second = projects[1]
        remove_reports(second, today)
        open_project(second)
        network(False)
        browser.refresh()
        wait.until(EC.presence_of_element_located((By.ID, "offline_note")))
        write("土工", "電波 無次郎", "返事の届かなかった日報", photo)
        save()
        wait.until(EC.presence_of_element_located((By.ID, "queued_message")))
        browser.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        proxy.set_mode("lose")
        browser.get(base + "/")
        WebDriverWait(browser, 60).until(lambda b: proxy.lost > 0 and len(reports_of(second, today)) == 1)
        if waiting_count() != 1:
            fail("the report whose answer was lost is no longer kept on the phone")
        proxy.set_mode("up")
        browser.refresh()
        until_sent()
        rows = reports_of(second, today)
        if len(rows) != 1:
            fail("a report sent twice was stored %d times" % len(rows))
        count = db.query("SELECT count(*) FROM T_ReportPhoto WHERE NikkeiID = %s" % rows[0][0])
        if count != [["1"]]:
            fail("its photo was stored %s times" % count)
        if db.query("SELECT count(*) FROM T_PhoneSubmission") != [["2"]]:
            fail("the server does not remember the two saves: %s" % db.query("SELECT * FROM T_PhoneSubmission"))

        # 3. A colleague's change while the phone was offline is asked about as online.
        open_project(first)
        network(False)
        browser.refresh()
        wait.until(EC.presence_of_element_located((By.ID, "offline_note")))
        memo = scroll_to(browser.find_element(By.ID, "f_workdetail"))
        memo.clear()
        memo.send_keys("現場で書き直した内容")
        save()
        wait.until(EC.presence_of_element_located((By.ID, "queued_message")))
        nikkei = reports_of(first, today)[0][0]
        db.query("UPDATE T_ConstructionSitelog SET WorkDetail = '事務所で直した内容' WHERE NikkeiID = %s" % nikkei)
        network(True)
        browser.get(base + "/")
        opened = wait.until(EC.element_to_be_clickable((By.CSS_SELECTOR, "#queue a.button")))
        if "他の人が登録し直しました" not in browser.find_element(By.ID, "queue").text:
            fail("the colleague's change is not told: " + browser.find_element(By.ID, "queue").text)
        shot("answer-needed")
        opened.click()
        overwrite = wait.until(EC.presence_of_element_located((By.ID, "overwrite")))
        if browser.find_element(By.ID, "f_workdetail").get_attribute("value") != "現場で書き直した内容":
            fail("what the foreman typed is not kept for the answer")
        shot("answer-overwrite")
        old = browser.find_element(By.ID, "report")
        scroll_to(overwrite).click()
        wait.until(EC.staleness_of(old))
        message = wait.until(EC.presence_of_element_located((By.ID, "message")))
        if "正常に登録されました" not in message.text:
            fail("the overwrite was not saved: " + message.text)
        until_sent()
        rows = reports_of(first, today)
        if len(rows) != 1 or rows[0][2] != "現場で書き直した内容":
            fail("after the overwrite: %s" % rows)
        if browser.execute_script("return document.documentElement.scrollWidth") > 360:
            fail("the page scrolls sideways at 360 px")
        print("offline: kept, sent once with its photo, stored once after a lost answer, colleague's change asked (%s)"
              % ("server" if db.server else "file"))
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
