#!/usr/bin/python3
"""End-to-end runs of the game against a real web server, real faults and file endpoints.

Each case starts what it needs in a work folder of its own: a test CA and a server certificate
made with openssl, nginx as an unprivileged process on a free loopback port with TLS serving the
built site/ tree (config and lists copied so a case may change them, packages and thumbnails
linked), the fault proxy in front of it, and the game headless with a fresh data directory. The
game trusts the CA through QUORVEL_CA_FILE; nothing is disabled. No step needs the internet.

    e2e.py --build BUILD_DIR --source SOURCE_DIR --work DIR CASE [--endpoint https|file]

Cases: first_launch, daily_refresh, package, cache_limit, fault_<kind> (see FAULTS).
Figures (times to the gallery) are appended to DIR/../figures.jsonl.
"""
import argparse
import base64
import datetime
import hashlib
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

# The encrypted archives' key and IV under the default archive password (src/content/README.md).
ARCHIVE_KEY = "ccc325fa7d1f05b1"
ARCHIVE_IV = "eb4e26cd4b3fd957"
# Where the gallery and the paint screen can be seen in the node tree.
GALLERY_NODE = "Canvas"
CARD_RE = re.compile(r"/Cell(?:\[\d+\])?$")


class Failure(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failure(what)
    print(f"  ok: {what}")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_port(port, proc, seconds=10):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if proc.poll() is not None:
            raise Failure(f"server on port {port} exited with {proc.returncode}")
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.2):
                return
        except OSError:
            time.sleep(0.05)
    raise Failure(f"nothing listens on port {port}")


def md5(data):
    return hashlib.md5(data if isinstance(data, bytes) else data.encode()).hexdigest()


def run(cmd, **kw):
    r = subprocess.run(cmd, capture_output=True, text=True, **kw)
    if r.returncode != 0:
        raise Failure(f"{' '.join(cmd)} failed: {r.stderr.strip()[:400]}")
    return r.stdout


def decrypt_archive(path):
    out = run(["openssl", "enc", "-d", "-des-cbc", "-provider", "legacy", "-provider", "default",
               "-K", ARCHIVE_KEY, "-iv", ARCHIVE_IV, "-a", "-A", "-in", path])
    return out


def encrypt_archive(text, path):
    p = subprocess.run(["openssl", "enc", "-des-cbc", "-provider", "legacy", "-provider", "default",
                        "-K", ARCHIVE_KEY, "-iv", ARCHIVE_IV, "-a", "-A"],
                       input=text.encode(), capture_output=True, check=True)
    with open(path, "wb") as f:
        f.write(p.stdout.strip())


# ------------------------------------------------------------------------------------ servers

class Pki:
    """A CA made for this run and a certificate for localhost and 127.0.0.1 signed by it."""

    def __init__(self, d):
        os.makedirs(d, exist_ok=True)
        self.ca, self.cert, self.key = f"{d}/ca.pem", f"{d}/server.pem", f"{d}/server.key"
        ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
        run(["openssl", "req", "-x509", *ec, "-keyout", f"{d}/ca.key", "-out", self.ca, "-days", "2",
             "-subj", "/CN=Quorvel e2e test CA", "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign"])
        run(["openssl", "req", *ec, "-keyout", self.key, "-out", f"{d}/server.csr",
             "-subj", "/CN=localhost"])
        with open(f"{d}/ext.cnf", "w") as f:
            f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                    "extendedKeyUsage=serverAuth\n")
        run(["openssl", "x509", "-req", "-in", f"{d}/server.csr", "-CA", self.ca, "-CAkey",
             f"{d}/ca.key", "-CAcreateserial", "-out", self.cert, "-days", "2", "-extfile",
             f"{d}/ext.cnf"])
        os.chmod(self.key, 0o644)  # read by the unprivileged server; a key made for this run


class Site:
    """The endpoint tree a case serves: config and lists copied (a case may change them),
    packages and thumbnails linked from the build."""

    def __init__(self, d, built):
        self.root = d
        self.built = built
        shutil.copytree(f"{built}/i", f"{d}/i")
        os.symlink(f"{built}/pdf", f"{d}/pdf")

    def list_ids(self):
        return sorted(n[:-4] for n in os.listdir(f"{self.root}/i/lc") if n.endswith(".dat"))

    def read(self, rel):
        with open(f"{self.root}/{rel}", "rb") as f:
            return f.read()

    def doc(self, rel):
        return json.loads(self.read(rel))

    def set_list(self, lid, doc):
        text = json.dumps(doc, separators=(",", ":"))
        with open(f"{self.root}/i/lc/{lid}.dat", "w") as f:
            f.write(text)
        with open(f"{self.root}/i/lc/{lid}.ck", "w") as f:
            f.write(md5(text))
        return md5(text)

    def pictures(self):
        return sorted(n for n in os.listdir(f"{self.built}/pdf") if os.path.isdir(f"{self.built}/pdf/{n}"))


def unprivileged():
    # nginx refuses nothing as root but runs its master as root: drop to nobody first.
    if os.getuid() != 0:
        return []
    return ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]


class Nginx:
    def __init__(self, d, site, pki):
        self.dir = d
        os.makedirs(f"{d}/tmp", exist_ok=True)
        os.chmod(d, 0o777)
        os.chmod(f"{d}/tmp", 0o777)
        self.tls_port, self.plain_port = free_port(), free_port()
        self.access_log = f"{d}/access.log"
        conf = f"""
worker_processes 1;
pid {d}/nginx.pid;
error_log {d}/error.log warn;
events {{ worker_connections 256; }}
http {{
    log_format e2e '$request_method $uri $status $body_bytes_sent $gzip_ratio $server_port';
    access_log {self.access_log} e2e;
    client_body_temp_path {d}/tmp/body;
    proxy_temp_path {d}/tmp/proxy;
    fastcgi_temp_path {d}/tmp/fastcgi;
    uwsgi_temp_path {d}/tmp/uwsgi;
    scgi_temp_path {d}/tmp/scgi;
    default_type application/octet-stream;
    types {{ image/jpeg jpg; }}
    sendfile on;
    gzip on;
    gzip_types *;
    gzip_min_length 1;
    gzip_proxied any;
    server {{
        listen 127.0.0.1:{self.tls_port} ssl;
        server_name localhost;
        ssl_certificate {pki.cert};
        ssl_certificate_key {pki.key};
        root {site.root};
    }}
    server {{
        listen 127.0.0.1:{self.plain_port};
        root {site.root};
    }}
}}
"""
        with open(f"{d}/nginx.conf", "w") as f:
            f.write(conf)
        open(self.access_log, "w").close()
        os.chmod(self.access_log, 0o666)
        self.proc = subprocess.Popen(
            [*unprivileged(), "nginx", "-p", d, "-e", f"{d}/error.log", "-c", f"{d}/nginx.conf",
             "-g", "daemon off;"], stdout=subprocess.DEVNULL, stderr=open(f"{d}/stderr.log", "w"))
        wait_port(self.tls_port, self.proc)
        wait_port(self.plain_port, self.proc)

    def requests(self):
        """(method, uri, status, bytes, gzip ratio) of every request so far."""
        with open(self.access_log) as f:
            return [tuple(line.split()[:5]) for line in f if line.strip()]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGQUIT)
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()


class Proxy:
    def __init__(self, d, nginx, pki, fault, only="", file=""):
        self.port = free_port()
        self.log = f"{d}/proxy.log"
        here = os.path.dirname(os.path.abspath(__file__))
        self.proc = subprocess.Popen(
            ["/usr/bin/python3", "-B", f"{here}/fault_proxy.py", "--port", str(self.port), "--upstream",
             str(nginx.plain_port), "--cert", pki.cert, "--key", pki.key, "--fault", fault,
             "--only", only, "--file", file, "--log", self.log],
            stdout=subprocess.DEVNULL, stderr=open(f"{d}/proxy.stderr", "w"))
        wait_port(self.port, self.proc)

    def lines(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [l.split() for l in f if l.strip()]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(5)


# --------------------------------------------------------------------------------------- game

class Game:
    """The game binary run headless on a data directory, its log lines stamped as they come."""

    def __init__(self, build, work, env):
        self.build = build
        self.work = work
        self.env = env
        self.runs = 0

    def run(self, data, steps, level=None, timeout=120, extra_env=None):
        self.runs += 1
        n = self.runs
        script = f"{self.work}/script{n}.txt"
        with open(script, "w") as f:
            f.write("\n".join(steps) + "\n")
        cmd = [f"{self.build}/quorvel", "--headless", "--size", "540x960", "--data-dir", data,
               "--assets-dir", f"{self.build}/assets", "--script", script]
        if level:
            cmd += ["--level", level]
        env = dict(os.environ)
        env.update(self.env)
        env.update(extra_env or {})
        start = time.monotonic()
        proc = subprocess.Popen(cmd, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, env=env,
                                cwd=self.work, text=True, errors="replace")
        lines = []

        def read():
            for line in proc.stderr:
                lines.append((time.monotonic() - start, line.rstrip("\n")))

        t = threading.Thread(target=read, daemon=True)
        t.start()
        try:
            rc = proc.wait(timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            raise Failure(f"the game did not end within {timeout} s")
        t.join(5)
        with open(f"{self.work}/game{n}.log", "w") as f:
            f.writelines(f"{s:8.3f} {l}\n" for s, l in lines)
        return Result(rc, lines, f"{self.work}/game{n}.log")


class Result:
    def __init__(self, rc, lines, log):
        self.rc, self.lines, self.log = rc, lines, log

    def text(self):
        return "\n".join(l for _, l in self.lines)

    def first(self, pattern):
        rx = re.compile(pattern)
        for t, l in self.lines:
            if rx.search(l):
                return t
        return None

    def gallery_time(self):
        return self.first(r"\[App\] scene 1 ")

    def launch_time(self):
        """From the launch scene's start (the modules up) to the gallery: what the network can
        hold; the process's own start before it is not."""
        return self.gallery_time() - self.first(r"\[GameModule\] Init")


def load_dump(path):
    with open(path) as f:
        return json.load(f)


def shown_texts(dump):
    return [n.get("text", "") for n in dump if n.get("active") and n.get("text")]


def leftovers(data):
    """Files a cut-short write or unpack would leave: temporaries, unpacked package parts."""
    found = []
    for root, dirs, files in os.walk(data):
        rel = os.path.relpath(root, data)
        for name in files:
            if ".tmp" in name or name.startswith(".") or name.endswith(".part"):
                found.append(f"{rel}/{name}")
            if rel == "cache/l" and name.endswith(".dat"):
                found.append(f"{rel}/{name}")
        if rel == "cache/l":
            found += [f"{rel}/{d}/" for d in dirs]
    return found


def parse_stored_date(text):
    return datetime.datetime.strptime(text, "%m/%d/%Y %H:%M:%S")


def age_update_archive(data, days=1):
    """Moves every refresh date of ua.sv back, as if the last launch were that many days ago."""
    path = f"{data}/data/p/ua.sv"
    with open(path) as f:
        dates = json.load(f)
    for k, v in dates.items():
        dates[k] = (parse_stored_date(v) - datetime.timedelta(days=days)).strftime("%m/%d/%Y %H:%M:%S")
    with open(path, "w") as f:
        json.dump(dates, f, separators=(",", ":"))


def snapshot(d):
    out = {}
    for name in sorted(os.listdir(d)):
        p = f"{d}/{name}"
        if os.path.isfile(p):
            with open(p, "rb") as f:
                out[name] = (os.stat(p).st_mtime_ns, md5(f.read()))
    return out


# -------------------------------------------------------------------------------------- cases

class Case:
    def __init__(self, args):
        self.args = args
        self.build = os.path.abspath(args.build)
        self.source = os.path.abspath(args.source)
        self.work = os.path.abspath(args.work)
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        self.endpoint = args.endpoint
        self.site = Site(f"{self.work}/site", f"{self.build}/site")
        self.pki = Pki(f"{self.work}/pki")
        self.nginx = Nginx(f"{self.work}/nginx", self.site, self.pki) if self.endpoint == "https" else None
        self.proxy = None
        with open(f"{self.source}/assets/strings/locale_en.json") as f:
            self.strings = json.load(f)
        self.shipped = sorted(n[:-4] for n in os.listdir(f"{self.build}/assets/Levels") if n.endswith(".pdf"))
        self.game = Game(self.build, self.work, self.endpoints())

    def endpoints(self, port=None):
        if self.endpoint == "file":
            # No network at all: a machine without one still has the whole catalogue.
            return {"QUORVEL_CONFIG_URL": f"file://{self.site.root}/i",
                    "QUORVEL_LEVEL_URL": f"file://{self.site.root}/pdf/",
                    "QUORVEL_NETWORK": "offline", "QUORVEL_CA_FILE": self.pki.ca}
        port = port or self.nginx.tls_port
        return {"QUORVEL_CONFIG_URL": f"https://localhost:{port}/i",
                "QUORVEL_LEVEL_URL": f"https://localhost:{port}/pdf/",
                "QUORVEL_NETWORK": "online", "QUORVEL_CA_FILE": self.pki.ca}

    def through(self, fault, only="", file=""):
        """Points the game at the fault proxy (or, for "down", at a port where nobody listens)."""
        if fault == "down":
            self.game.env = self.endpoints(free_port())
            return
        self.proxy = Proxy(f"{self.work}/nginx", self.nginx, self.pki, fault, only, file)
        self.game.env = self.endpoints(self.proxy.port)

    def data_dir(self, name="data"):
        d = f"{self.work}/{name}"
        os.makedirs(d, exist_ok=True)
        # The privacy notice was acknowledged and the rating asked: nothing covers the gallery.
        with open(f"{d}/prefs.json", "w") as f:
            json.dump({"GDPR": 1, "rate": 0}, f)
        return d

    def requests(self, since=0):
        return self.nginx.requests()[since:] if self.nginx else []

    def not_shipped(self, count=1, skip=()):
        out = [p for p in self.site.pictures() if p not in self.shipped and p not in skip]
        return out[:count]

    def stop(self):
        if self.proxy:
            self.proxy.stop()
        if self.nginx:
            self.nginx.stop()

    def figure(self, name, value):
        with open(f"{os.path.dirname(self.work)}/figures.jsonl", "a") as f:
            f.write(json.dumps({"case": self.args.case, "fault": self.args.fault, "endpoint": self.endpoint, "figure": name,
                                "value": value}) + "\n")
        print(f"  figure: {name} = {value}")

    def seed_list(self, data, lid, doc):
        """A list as an earlier launch would have cached it (encrypted record, check text)."""
        text = json.dumps(doc, separators=(",", ":"))
        os.makedirs(f"{data}/data/c", exist_ok=True)
        encrypt_archive(text, f"{data}/data/c/{lid}.dat")
        with open(f"{data}/data/c/{lid}.ck", "w") as f:
            f.write(md5(text))

    def latest_with(self, pictures, extra=()):
        """The served "latest" list with these pictures first (unlocked from the first day)."""
        doc = self.site.doc("i/lc/latest.dat")
        head = [{"n": p, "b": 0, "u": 0} for p in [*pictures, *extra]]
        doc["data"] = head + [e for e in doc["data"] if e["n"] not in pictures]
        return doc

    def shipped_text(self, name):
        import zipfile
        with zipfile.ZipFile(f"{self.build}/assets/a.bundle") as z:
            return z.read(name).decode()

    def check_served_files(self, data):
        """Every cached thumbnail and package is byte for byte what the endpoint serves."""
        for name in os.listdir(f"{data}/cache/t") if os.path.isdir(f"{data}/cache/t") else []:
            if name == "tmp.jpg":
                continue
            pid = name[:-4]
            check(self.site.read(f"pdf/{pid}/{pid}.jpg") == open(f"{data}/cache/t/{name}", "rb").read(),
                  f"cache/t/{name} is the served thumbnail")
        for name in os.listdir(f"{data}/cache/l") if os.path.isdir(f"{data}/cache/l") else []:
            pid = name[:-4]
            if name.endswith(".pdf") and os.path.exists(f"{self.site.built}/pdf/{pid}/{pid}.pdf"):
                check(self.site.read(f"pdf/{pid}/{pid}.pdf") == open(f"{data}/cache/l/{name}", "rb").read(),
                      f"cache/l/{name} is the served package")

    def check_no_leftovers(self, data):
        left = leftovers(data)
        check(not left, f"no partial or unpacked file is left in the data directory {left}")


GALLERY = "GalleryScene/GalleryCanvas/TabBar"
WELCOME_CLOSE = "PopCanvas/FirstLevelNotify/Card/CloseBtn"
FIRST_CARD = "GalleryScene/GalleryCanvas/HomePanel/List/Content/4/Left/Content/Card"
PAINTING = "PaintUI/PlayPanel"
FLOAT_WARNING = "PopCanvas/FloatWarning"

# The first launch of a new player shows the welcome notice over the gallery: close it.
CLOSE_WELCOME = [f"waitfor {GALLERY} 30", f"waitfor {WELCOME_CLOSE} 15", "wait 1", f"tap {WELCOME_CLOSE}",
                 "wait 1"]


def case_first_launch(c):
    data = c.data_dir()
    pick = c.not_shipped(skip=[e["n"] for e in c.site.doc("i/lc/latest.dat")["data"][:12]])[0]
    doc = c.latest_with([pick], extra=["file:///etc/passwd", "../../../../etc/passwd"])
    served_ck = c.site.set_list("latest", doc)
    r = c.game.run(data, [*CLOSE_WELCOME, "wait 3", "dump gallery.json", "screenshot gallery.png",
                          f"tap {FIRST_CARD}", f"waitfor {PAINTING} 60", "screenshot paint.png", "quit"])
    check(r.rc == 0, f"the script ran to its end (log {r.log})")
    c.figure("start to gallery, s", round(r.gallery_time(), 2))
    # The configuration and every list: cached under data/c/ with the served check texts.
    check(open(f"{data}/data/c/gc.ck").read() == c.site.read("i/gc/gc.ck").decode(),
          "data/c/gc.ck is the served check text")
    check(json.loads(decrypt_archive(f"{data}/data/c/gc.dat")) == c.site.doc("i/gc/gc.dat"),
          "data/c/gc.dat holds the served game configuration")
    for lid in c.site.list_ids():
        check(open(f"{data}/data/c/{lid}.ck").read() == c.site.read(f"i/lc/{lid}.ck").decode(),
              f"data/c/{lid}.ck is the served check text")
    check(open(f"{data}/data/c/latest.ck").read() == served_ck, "the changed list replaced the shipped one")
    check(json.loads(decrypt_archive(f"{data}/data/c/latest.dat")) == doc, "data/c/latest.dat is the served list")
    # The gallery shows the served list: its first picture's thumbnail was fetched and it opens.
    check(os.path.exists(f"{data}/cache/t/{pick}.jpg"), f"the thumbnail of the served first picture {pick} landed in cache/t/")
    check(f"[PaintCtrl] {pick} open in" in r.text(), f"the first card opened {pick}")
    c.check_served_files(data)
    c.check_no_leftovers(data)
    # Addresses in a downloaded document are never read as files.
    check('skipped level id "file:///etc/passwd"' in r.text(), "a list entry naming file:///etc/passwd is refused")
    cached = [n for d in ("cache/t", "cache/l") if os.path.isdir(f"{data}/{d}") for n in os.listdir(f"{data}/{d}")]
    check(not any("passwd" in n for n in cached), "nothing named by such an entry was fetched or cached")
    if c.nginx:
        reqs = c.requests()
        cks = sorted({u for m, u, st, *_ in reqs if u.endswith(".ck")})
        check("/i/gc/gc.ck" in cks and "/i/lc/latest.ck" in cks, f"check texts asked for: {cks}")
        gz = [g for m, u, st, b, g in reqs if u == "/i/lc/latest.dat" and st == "200"]
        check(gz and gz[0] != "-", f"the list came gzip-encoded (ratio {gz}) and was read")
        check(not any("passwd" in u for _, u, *_ in reqs), "no request for a path named in a document")
        check(sum(1 for _, u, st, *_ in reqs if u == f"/pdf/{pick}/{pick}.pdf" and st == "200") == 1,
              "the package was downloaded once")


def case_daily_refresh(c):
    data = c.data_dir()
    steps = [f"waitfor {GALLERY} 30", "wait 3", "screenshot gallery.png", "quit"]
    r1 = c.game.run(data, steps)
    check(r1.rc == 0, f"first launch ({r1.log})")
    before = snapshot(f"{data}/data/c")
    mark = len(c.requests())
    age_update_archive(data)
    r2 = c.game.run(data, steps)
    check(r2.rc == 0, f"next day, nothing changed ({r2.log})")
    after = snapshot(f"{data}/data/c")
    check(all(after[n] == before[n] for n in before if n.endswith(".dat")),
          "an unchanged check text fetches and writes no document")
    dates = json.load(open(f"{data}/data/p/ua.sv"))
    check(all(parse_stored_date(v).date() == datetime.date.today() for v in dates.values()),
          f"every list compared today: {sorted(dates)}")
    if c.nginx:
        reqs = c.requests(mark)
        check(reqs and all(u.endswith(".ck") or u.startswith("/pdf/") for _, u, *_ in reqs),
              f"only check texts asked for: {sorted({u for _, u, *_ in reqs if u.startswith('/i/')})}")
    # New pictures on the server: the next day's refresh fetches the list and shows them at once.
    shown = [e["n"] for e in c.site.doc("i/lc/latest.dat")["data"][:12]]
    new = c.not_shipped(2, skip=shown)
    doc = c.latest_with(new)
    served_ck = c.site.set_list("latest", doc)
    mark = len(c.requests())
    age_update_archive(data)
    r3 = c.game.run(data, [f"waitfor {GALLERY} 30", "wait 4", "dump gallery.json", "screenshot gallery-new.png", "quit"])
    check(r3.rc == 0, f"next day, a changed list ({r3.log})")
    check(open(f"{data}/data/c/latest.ck").read() == served_ck, "the changed list's check text replaced the old one")
    check(json.loads(decrypt_archive(f"{data}/data/c/latest.dat")) == doc, "the changed list replaced the old one")
    for p in new:
        check(os.path.exists(f"{data}/cache/t/{p}.jpg"), f"new picture {p} shown without a restart (its thumbnail fetched)")
    if c.nginx:
        reqs = c.requests(mark)
        dats = [(u, g) for _, u, st, b, g in reqs if u.endswith(".dat")]
        check(dats == [("/i/lc/latest.dat", dats[0][1])] and dats[0][1] != "-",
              f"only the changed list fetched, gzip-encoded: {dats}")
    c.check_no_leftovers(data)


def case_package(c):
    data = c.data_dir()
    pick = c.not_shipped()[0]
    steps = [f"waitfor {PAINTING} 60", "screenshot paint.png", "quit"]
    r1 = c.game.run(data, steps, level=pick)
    check(r1.rc == 0 and f"[PaintCtrl] {pick} open in" in r1.text(), f"{pick} downloaded and opened ({r1.log})")
    check(os.path.exists(f"{data}/cache/l/{pick}.pdf"), f"cache/l/{pick}.pdf kept")
    c.check_served_files(data)
    c.check_no_leftovers(data)
    mark = len(c.requests())
    r2 = c.game.run(data, steps, level=pick)
    check(r2.rc == 0 and f"[PaintCtrl] {pick} open in" in r2.text(), f"{pick} opened again ({r2.log})")
    if c.nginx:
        first = [u for _, u, *_ in c.requests()[:mark] if u.startswith("/pdf/")]
        check(first == [f"/pdf/{pick}/{pick}.pdf"], f"the first open downloaded the package once: {first}")
        again = [u for _, u, *_ in c.requests(mark) if u.startswith("/pdf/")]
        check(again == [], f"the second open made no request: {again}")
    c.check_no_leftovers(data)


def case_cache_limit(c):
    data = c.data_dir()
    os.makedirs(f"{data}/cache/l")
    base = time.time() - 200 * 3600
    for i in range(200):
        path = f"{data}/cache/l/p{i:03d}.pdf"
        with open(path, "w") as f:
            f.write(f"an older package {i}")
        os.utime(path, (base + i * 3600, base + i * 3600))
    os.makedirs(f"{data}/data/p")
    encrypt_archive('{"p000":40}', f"{data}/data/p/pa.sv")  # p000 is in progress
    pick = c.not_shipped()[0]
    r = c.game.run(data, [f"waitfor {PAINTING} 60", "quit"], level=pick)
    check(r.rc == 0 and f"[PaintCtrl] {pick} open in" in r.text(), f"{pick} downloaded and opened ({r.log})")
    names = set(os.listdir(f"{data}/cache/l"))
    check(len(names) == 200, f"the level cache is back at its bound of 200 files ({len(names)})")
    check(f"{pick}.pdf" in names, "the package just opened is kept")
    check("p000.pdf" in names, "the oldest package, of a picture in progress, is kept")
    check("p001.pdf" not in names, "the least recently used other package was evicted")
    check("p002.pdf" in names and "p199.pdf" in names, "nothing more was evicted")


FAULTS = {
    # kind: (proxy fault, paths it hits, the configuration falls back, the picture fails to open)
    "down": ("down", "", True, True),
    "status500": ("status500", "", True, True),
    "stall": ("stall", "", True, True),
    "truncate": ("truncate", "", True, True),
    "redirect_loop": ("redirect", "", True, True),
    "garbage": ("garbage", r"\.pdf$", False, True),
    "wrong_password": ("file", r"\.pdf$", False, True),
    "check_mismatch": ("ckmismatch", r"\.ck$", True, False),
}


def wrong_password_package(c, pick):
    """The served package of `pick` with its outer layer under another password."""
    d = f"{c.work}/wrongpw"
    os.makedirs(d)
    cache = open(f"{c.build}/CMakeCache.txt").read()
    pw = os.environ.get("QUORVEL_UNZIP_OUTTER_PW") or re.search(r"QUORVEL_UNZIP_OUTTER_PW:STRING=(.*)", cache).group(1)
    run(["7z", "x", f"-p{pw}", f"-o{d}", f"{c.site.built}/pdf/{pick}/{pick}.pdf"])
    run(["7z", "a", "-tzip", "-pnot-the-package-password", "-mem=AES256", f"{d}/{pick}.pdf", f"{d}/{pick}.dat"])
    return f"{d}/{pick}.pdf"


def case_fault(c):
    kind = c.args.fault
    fault, only, config_falls_back, open_fails = FAULTS[kind]
    data = c.data_dir()
    pick = c.not_shipped()[0]
    # The first card shows a picture that is neither shipped nor cached, as if an earlier launch
    # had cached that list; the server serves the same list.
    doc = c.latest_with([pick])
    c.site.set_list("latest", doc)
    c.seed_list(data, "latest", doc)
    c.through(fault, only, wrong_password_package(c, pick) if kind == "wrong_password" else "")
    expect = f"waitfor {FLOAT_WARNING} 60" if open_fails else f"waitfor {PAINTING} 60"
    r = c.game.run(data, [*CLOSE_WELCOME, f"tap {FIRST_CARD}", expect, "dump after.json",
                          "screenshot after.png", "quit"])
    check(r.rc == 0, f"the script ran to its end ({r.log})")
    gallery, launch = r.gallery_time(), r.launch_time()
    c.figure("first launch: start to gallery, s", round(gallery, 2))
    c.figure("first launch: launch to gallery, s", round(launch, 2))
    check(launch < 8, f"the gallery showed {launch:.1f} s after the launch began ({gallery:.1f} s after the "
                      "start) on a first launch (goal: within 8 s)")
    shipped_ck = md5(c.shipped_text("gc"))
    if config_falls_back:
        check(open(f"{data}/data/c/gc.ck").read() == shipped_ck, "the shipped configuration stays in use")
        check(json.loads(decrypt_archive(f"{data}/data/c/gc.dat")) == json.loads(c.shipped_text("gc")),
              "data/c/gc.dat is the shipped configuration, readable")
        check(open(f"{data}/data/c/latest.ck").read() == md5(json.dumps(doc, separators=(",", ":"))),
              "the cached list stays as it was")
    if open_fails:
        texts = shown_texts(load_dump(f"{c.work}/after.json"))
        check(c.strings["POPUP_LOAD_FAILED"] in texts, "the gallery says \"POPUP_LOAD_FAILED\"")
        check(not os.path.exists(f"{data}/cache/l/{pick}.pdf"), "no package file is kept for the picture")
    else:
        check(f"[PaintCtrl] {pick} open in" in r.text(), f"{pick} opened")
    c.check_no_leftovers(data)
    for archive in ("sa.sv", "pa.sv", "fa.sv"):
        decrypt_archive(f"{data}/data/p/{archive}")
    check(True, "the player's archives read back")
    if kind == "stall":
        check("refresh goes on in the background" in r.text(), "the configuration refresh went on in the background")
        r2 = c.game.run(data, [f"waitfor {GALLERY} 30", "quit"])
        check(r2.rc == 0, f"second launch ({r2.log})")
        c.figure("cached configuration: start to gallery, s", round(r2.gallery_time(), 2))
        c.figure("cached configuration: launch to gallery, s", round(r2.launch_time(), 2))
        check(r2.launch_time() < 3, f"with a cached configuration the gallery showed {r2.launch_time():.1f} s after "
                                    f"the launch began ({r2.gallery_time():.1f} s after the start; goal: within 3 s)")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--nginx", default="nginx")
    ap.add_argument("--endpoint", default="https", choices=["https", "file"])
    ap.add_argument("--fault", default="")
    ap.add_argument("case")
    args = ap.parse_args()
    os.environ["PATH"] = os.path.dirname(args.nginx) + os.pathsep + os.environ.get("PATH", "")
    fn = globals().get(f"case_{args.case}")
    if not fn:
        print(f"no case {args.case}", file=sys.stderr)
        return 2
    start = time.monotonic()
    c = Case(args)
    try:
        fn(c)
    except Failure as e:
        print(f"FAILED: {e}\n  (work folder {c.work})", file=sys.stderr)
        return 1
    finally:
        c.stop()
    print(f"passed in {time.monotonic() - start:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
