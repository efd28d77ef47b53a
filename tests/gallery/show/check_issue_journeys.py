#!/usr/bin/env python3
"""Checks what the journeys of run_issue_journeys.sh left: their exit codes, node dumps, the
addresses handed to the URL opener, the preferences and the files in each data directory.
Usage: check_issue_journeys.py OUT"""
import datetime
import json
import os
import sys

out = sys.argv[1]
runs = os.path.join(out, "runs")
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def run_dir(name):
    return os.path.join(runs, name)


def dump(name, file):
    with open(os.path.join(run_dir(name), file), encoding="utf-8") as f:
        return {n["path"]: n for n in json.load(f)}


def node(nodes, path):
    return nodes.get(path, {"active": False, "rect": [0, 0, 0, 0], "text": ""})


def opened(name):
    path = os.path.join(run_dir(name), "opened.txt")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return f.read().splitlines()


def prefs(name):
    with open(os.path.join(run_dir(name), "data", "prefs.json"), encoding="utf-8") as f:
        return json.load(f)


def exists(name, rel):
    return os.path.exists(os.path.join(run_dir(name), "data", rel))


for name in sorted(os.listdir(runs)):
    with open(os.path.join(run_dir(name), "rc")) as f:
        rc = f.read().strip()
    check(rc == "0", f"{name}: the script ran to its end (exit {rc}; see runs/{name}/log.txt)")

HOME = "GalleryScene/GalleryCanvas/HomePanel/List/Content"
BANNERS = HOME + "/Carousel/Banners/Content"
WORKS = "GalleryScene/GalleryCanvas/WorksPanel"

# Home: the date, the carousel's place after each swipe and each turn (6 banners of 1080).
if os.path.exists(os.path.join(run_dir("home_carousel"), "h01_home_date.json")):
    h1 = dump("home_carousel", "h01_home_date.json")
    today = datetime.date.today()
    date = f"{today:%A}, {today.day} {today:%B}"
    check(node(h1, HOME + "/Date/Label")["text"] == date, f"home shows today's date \"{date}\"")
    for file, banner in (("h01_home_date.json", 0), ("h02.json", 5), ("h03.json", 0), ("h04.json", 1),
                         ("h05.json", 2)):
        x = node(dump("home_carousel", file), BANNERS)["rect"][0]
        check(abs(x + 1080 * banner) < 1, f"carousel at banner {banner} in {file} (content x {x})")
    h7 = dump("home_carousel", "h07.json")
    check(node(h7, HOME + "/More")["active"], "the more row ends the newest pictures")

# Banners: the link banner opens its page and nothing else; the category banner its list.
check(opened("home_banners") == ["https://www.quorvel.example/autumn"],
      f"the link banner opened its page once: {opened('home_banners')}")
if os.path.exists(os.path.join(run_dir("home_banners"), "b06.json")):
    b6 = dump("home_banners", "b06.json")
    titles = [n["text"] for p, n in b6.items() if p.startswith("GalleryScene/GalleryCanvas/CateLevelListPanel")
              and p.endswith("Title") and n["active"]]
    check("Animals" in titles, f"the category banner opened the Animals list: {titles}")

# Works: filled tabs, and the finished picture's banner opens its notice in the finished kind.
if os.path.exists(os.path.join(run_dir("works_tabs"), "w10.json")):
    w6, w7, w10 = (dump("works_tabs", f) for f in ("w06.json", "w07.json", "w10.json"))
    check(node(w6, WORKS + "/List/Content/InProgress-0/Right/Content/Progress")["active"],
          "the started picture shows its progress bar on the in-progress tab")
    check(node(w7, WORKS + "/List/Content/Finished-0/Left/Content/Finished")["active"],
          "the finished picture shows its finished mark on the finished tab")
    check(node(w10, "PopCanvas/NotifyWithTexture/Card/FinishPanel")["active"]
          and not node(w10, "PopCanvas/NotifyWithTexture/Card/InProcessPanel")["active"],
          "the finished picture's banner opened its notice with the finished buttons")
    check(exists("works_tabs", "data/g/v01870/thumbnail.jpg"), "the finished picture has its thumbnail")

# Favourite: the notice and the float message after the last heart.
if os.path.exists(os.path.join(run_dir("favourite"), "f03.json")):
    f2, f3 = dump("favourite", "f02.json"), dump("favourite", "f03.json")
    check(node(f2, WORKS + "/List/Content/Collection-0/Left/Content/Heart")["active"], "the favourite shows its heart")
    check(node(f3, WORKS + "/Empty")["active"], "removing the last favourite shows the empty notice")
    floats = [n["text"] for p, n in f3.items() if p.endswith("FloatWarning/Label")]
    check(floats == ["Removed from favourites"], f"the float message says so: {floats}")

# Repaint and delete: no work files left for either; only the repainted picture's package stays.
rd = ("v02108", "v02107")
if os.path.exists(os.path.join(run_dir("repaint_delete"), "r07.json")):
    r1, r5, r7 = (dump("repaint_delete", f) for f in ("r01.json", "r05.json", "r07.json"))
    check(node(r1, WORKS + "/List/Content/InProgress-1/Left/Content")["active"], "two pictures in progress")
    check(not node(r5, WORKS + "/List/Content/InProgress-1/Left/Content")["active"],
          "the repainted picture left the in-progress tab (it opened empty and nothing was painted)")
    check(node(r7, WORKS + "/Empty")["active"], "after the delete the in-progress tab is empty")
    for level in rd:
        check(not exists("repaint_delete", f"data/g/{level}"), f"no work directory left for {level}")
    packages = [level for level in rd if exists("repaint_delete", f"cache/l/{level}.pdf")]
    check(len(packages) == 1, f"the repainted picture keeps its package, the deleted one not: {packages}")

# Options and rating.
if os.path.exists(os.path.join(run_dir("options_rating"), "data", "prefs.json")):
    p = prefs("options_rating")
    values = {k: p.get(k) for k in ("sound", "vibrate", "fill", "highlight", "rate")}
    check(values["sound"] == 0 and values["fill"] == 0 and values["vibrate"] in (None, 1),
          f"sound and fill animation stored off, vibration on: {values}")
    check(values["highlight"] == 4, f"highlight style 4 stored: {values['highlight']}")
    check(values["rate"] == 5, f"five stars stored, three stars left it: {values['rate']}")
    mail = ("mailto:support@quorvel.example?subject=Feedback&body=You%20and%20your%20opinions%20are%20important"
            "%20to%20us.%20Please%20share%20with%20us%20so%20that%20we%20can%20make%20our%20game%20better."
            "Thank%20you.")
    store = os.environ.get("QUORVEL_STORE_URL", "market://details?id=org.quorvel.game&referrer=journey")
    check(opened("options_rating") == [store, mail], f"five stars opened the store, three the mail: "
          f"{opened('options_rating')}")
    o8 = dump("options_rating", "o08.json")
    check(node(o8, "PopCanvas/OptionWindow/Card/ProgressMask")["active"], "the mask shows while the cache clears")
    cache = os.path.join(run_dir("options_rating"), "data", "cache", "l")
    left = os.listdir(cache) if os.path.isdir(cache) else []
    check(left == [], f"no package left in the cache: {left}")

# Sound: the fill is heard with the sound on; after the switch nothing but silence is played.
def audio(name):
    path = os.path.join(run_dir(name), "audio.raw")
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


on, off = audio("sound"), audio("sound_off")
check(on is not None and any(on), "with the sound on the fill is heard (non-zero samples)")
check(off is not None and len(off) > 0 and not any(off), "with the sound off only silence is played")

print(f"{len(failures)} failed" if failures else "all checks passed")
print(f"screenshots: {os.path.join(out, 'shots')}")
sys.exit(1 if failures else 0)
