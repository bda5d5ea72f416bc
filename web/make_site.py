#!/usr/bin/env python3
"""Makes the web site: the page, the program, and the asset pack cut into packs the page fetches.

The core pack (everything but the level pictures) is fetched before the game starts; each theme's
level pictures are a pack of their own, fetched when the theme is opened; the daily challenge's
pictures come in packs of 30 levels. A pack's file name carries a hash of its bytes, so the server
lets browsers keep it for good and a changed pack is a new name.

A pack: b"VPK1", the index length (4 bytes, little-endian), the index (JSON, [[name, size], ...]),
then the files' bytes in index order.
"""
import argparse
import hashlib
import json
import os
import re
import shutil
import struct
import sys

THEMES = [
    "Market_", "AntiqueShop_", "GarageWorkshop_", "Warehouse_", "ArtistStudio_", "ToyShop_",
    "Grandma\u2019sKitchen_", "AnticTreasureRoom_", "MagicShop_", "TravelSouvenirStore_",
    "EgyptianTomb_", "CircusCarnival_", "TimeTraveler_", "VictorianDetective_",
    "AbandonedHospital_", "SteampunkCity_",
]
DAILY = "DailyChallenge_"
DAILY_LEVELS_PER_PACK = 30
LEVEL_PICTURE = re.compile(r"^(.*)Velmora_LEVEL_BG_(\d+)(_OBJECTS_\d+)?(@2x)?\.webp$")
# A dense-screen copy's pack is named after the pack of the pictures it copies.
DENSE = "@2x"


def pack_of(name):
    """The deferred pack a file belongs to (id, match rule), or None for the core pack."""
    m = LEVEL_PICTURE.match(name)
    if not m:
        return None
    prefix, level = m.group(1), int(m.group(2))
    dense = DENSE if m.group(4) else ""
    if prefix in THEMES:
        return "theme-%02d" % (THEMES.index(prefix) + 1) + dense
    if prefix == DAILY:
        return "daily-%d" % ((level - 1) // DAILY_LEVELS_PER_PACK + 1) + dense
    return None


def write_pack(out_dir, pack_id, root, names):
    index = []
    blobs = []
    for name in names:
        with open(os.path.join(root, name), "rb") as f:
            data = f.read()
        index.append([name, len(data)])
        blobs.append(data)
    head = json.dumps(index, ensure_ascii=False, separators=(",", ":")).encode()
    body = b"VPK1" + struct.pack("<I", len(head)) + head + b"".join(blobs)
    digest = hashlib.sha256(body).hexdigest()[:12]
    file_name = "%s.%s.pack" % (pack_id, digest)
    with open(os.path.join(out_dir, file_name), "wb") as f:
        f.write(body)
    return {"url": "packs/" + file_name, "bytes": len(body), "files": len(names)}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--assets", required=True)
    ap.add_argument("--page", required=True)
    ap.add_argument("--program", required=True)
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    if not os.path.isfile(os.path.join(a.assets, ".complete")):
        sys.exit("make_site: no finished asset pack in %s (build the assets target first)" % a.assets)

    packs_dir = os.path.join(a.out, "packs")
    shutil.rmtree(a.out, ignore_errors=True)
    os.makedirs(packs_dir)
    groups = {"core": []}
    for name in sorted(os.listdir(a.assets)):
        # The manifest only tells the desktop program the pack is whole. The reduced copies of
        # the level pictures (x.thumb.webp) stay out: the engine decodes the full picture when
        # there is none, and a theme's copies would push its pack past 3 MB.
        if (name.startswith(".") or name == "manifest.txt" or name.endswith(".thumb.webp")
                or not os.path.isfile(os.path.join(a.assets, name))):
            continue
        groups.setdefault(pack_of(name) or "core", []).append(name)

    site = {"core": write_pack(packs_dir, "core", a.assets, groups.pop("core")), "packs": {},
            "densePacks": {}}
    for pack_id in sorted(groups):
        pack = write_pack(packs_dir, pack_id, a.assets, groups[pack_id])
        # What the page needs to tell which pack holds a file: the pictures' prefix and levels.
        found = [LEVEL_PICTURE.match(n) for n in groups[pack_id]]
        pack["prefix"] = found[0].group(1) + "Velmora_LEVEL_BG_"
        pack["levels"] = [min(int(m.group(2)) for m in found), max(int(m.group(2)) for m in found)]
        # The dense-screen copies come in packs of their own, fetched only by a dense screen
        # beside the pack they copy (under that pack's id).
        if pack_id.endswith(DENSE):
            site["densePacks"][pack_id[:-len(DENSE)]] = pack
        else:
            site["packs"][pack_id] = pack
    with open(os.path.join(a.out, "packs.js"), "w", encoding="utf-8") as f:
        f.write("var VELMORA_SITE = %s;\n" % json.dumps(site, ensure_ascii=False, indent=1))

    for name in os.listdir(a.page):
        shutil.copy(os.path.join(a.page, name), a.out)
    for name in ("velmora.js", "velmora.wasm"):
        shutil.copy(os.path.join(a.program, name), a.out)
    largest = max(site["packs"].values(), key=lambda p: p["bytes"])
    print("make_site: core pack %.2f MB, %d packs, largest %.2f MB (%s), wasm %.2f MB" % (
        site["core"]["bytes"] / 1e6, len(site["packs"]), largest["bytes"] / 1e6, largest["url"],
        os.path.getsize(os.path.join(a.out, "velmora.wasm")) / 1e6))
    if site["densePacks"]:
        dense = max(site["densePacks"].values(), key=lambda p: p["bytes"])
        print("make_site: %d dense-screen packs, largest %.2f MB (%s)" % (
            len(site["densePacks"]), dense["bytes"] / 1e6, dense["url"]))


if __name__ == "__main__":
    main()
