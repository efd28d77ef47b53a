#!/usr/bin/env python3
"""Journey assets: the built assets with a banner of each kind (a web page, a picture never
started, a category, the picture works_tabs.txt finishes). Usage: make_journey_assets.py BUILT OUT"""
import json
import os
import sys
import zipfile

built, out = sys.argv[1], sys.argv[2]
os.makedirs(out, exist_ok=True)
for name in os.listdir(built):
    if name == "a.bundle":
        continue
    link = os.path.join(out, name)
    if not os.path.lexists(link):
        os.symlink(os.path.abspath(os.path.join(built, name)), link)
banners = [
    {"n": "banner_food", "t": 3, "p": "https://www.quorvel.example/autumn"},
    {"n": "banner_ocean", "t": 4, "p": "v01873"},
    {"n": "banner_animals", "t": 2, "p": "ANIMALS"},
    {"n": "banner_fantasy", "t": 4, "p": "v01870"},
]
with zipfile.ZipFile(os.path.join(built, "a.bundle")) as src, \
        zipfile.ZipFile(os.path.join(out, "a.bundle"), "w", zipfile.ZIP_DEFLATED) as dst:
    for item in src.infolist():
        data = src.read(item)
        if item.filename == "tc":
            data = json.dumps({"data": banners}, separators=(",", ":")).encode()
        dst.writestr(item.filename, data)
