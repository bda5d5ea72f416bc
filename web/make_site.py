#!/usr/bin/env python3
"""Makes the web site: the page, the program, and the asset pack cut into packs the page fetches.

The core pack (everything but the level pictures) is fetched before the game starts; each theme's
level pictures are a pack of their own, fetched when the theme is opened; the daily challenge's
pictures come in packs of 30 levels. A pack's file name carries a hash of its bytes, so the server
lets browsers keep it for good and a changed pack is a new name.

A pack: b"VPK1", the index length (4 bytes, little-endian), the index (JSON, [[name, size], ...]),
then the files' bytes in index order.

Beside them: the web app manifest and its icons (drawn from the pack's loading picture), a
favicon, the service worker that keeps what the page fetched for offline play (its cache is
named by a hash of the site, so a new site replaces it), and compressed copies (name.gz, and
name.br when Python's brotli is installed) of what compresses, for the server to send.
"""
import argparse
import gzip
import hashlib
import json
import os
import re
import shutil
import struct
import sys

try:
    import brotli
except ImportError:
    brotli = None
try:
    from PIL import Image
except ImportError:
    Image = None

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


# The game's colours on the phone: the loading disc's purple under the status bar, black behind
# the first frame as on the page.
THEME_COLOUR = "#593380"
BACKGROUND_COLOUR = "#000000"
# The disc of the loading picture, without the word under it.
ICON_ART = "Loading-1.webp"
ICON_DISC = (30, 10, 230, 210)
# Copies that save less than this share are not worth a second file.
MIN_SAVING = 0.05
COMPRESSIBLE = (".html", ".js", ".wasm", ".webmanifest", ".pack", ".ico")


def write_icons(out_dir, assets):
    """The manifest's icons and the favicon, from the pack's own art; their site paths."""
    if Image is None:
        sys.exit("make_site: Python's PIL is missing (apt-get install python3-pil)")
    art = os.path.join(assets, ICON_ART)
    try:
        disc = Image.open(art).convert("RGBA").crop(ICON_DISC)
    except OSError as e:
        sys.exit("make_site: cannot read the icon's picture %s: %s" % (art, e))
    icons_dir = os.path.join(out_dir, "icons")
    os.makedirs(icons_dir)
    icons = []
    for size in (192, 512):
        name = "icons/icon-%d.png" % size
        disc.resize((size, size), Image.LANCZOS).save(os.path.join(out_dir, name), optimize=True)
        icons.append({"src": name, "sizes": "%dx%d" % (size, size), "type": "image/png",
                      "purpose": "any"})
    # A launcher may cut a maskable icon to any shape inside its middle 80%: the disc on the
    # theme's colour, within that circle.
    size = 512
    square = Image.new("RGBA", (size, size), THEME_COLOUR)
    inner = int(size * 0.72)
    square.alpha_composite(disc.resize((inner, inner), Image.LANCZOS), ((size - inner) // 2,) * 2)
    name = "icons/icon-maskable-%d.png" % size
    square.save(os.path.join(out_dir, name), optimize=True)
    icons.append({"src": name, "sizes": "%dx%d" % (size, size), "type": "image/png",
                  "purpose": "maskable"})
    disc.resize((48, 48), Image.LANCZOS).save(os.path.join(out_dir, "favicon.ico"),
                                              sizes=[(16, 16), (32, 32), (48, 48)])
    return icons


def write_manifest(out_dir, icons):
    manifest = {
        "name": "Velmora",
        "short_name": "Velmora",
        "start_url": "./",
        "scope": "./",
        "display": "fullscreen",
        "orientation": "portrait",
        "theme_color": THEME_COLOUR,
        "background_color": BACKGROUND_COLOUR,
        "icons": icons,
    }
    with open(os.path.join(out_dir, "manifest.webmanifest"), "w", encoding="utf-8") as f:
        json.dump(manifest, f, indent=1)
        f.write("\n")


def write_service_worker(out_dir, page_dir, site):
    """sw.js: the page's worker with what it keeps. Its cache's name is a hash of every file the
    site serves, so any change makes a new worker that replaces the kept copies."""
    shell = sorted(n for n in os.listdir(out_dir)
                   if os.path.isfile(os.path.join(out_dir, n)) and n != "sw.js"
                   and not n.endswith((".gz", ".br")))
    shell += sorted("icons/" + n for n in os.listdir(os.path.join(out_dir, "icons")))
    digest = hashlib.sha256()
    for name in shell:
        digest.update(name.encode() + b"\0")
        with open(os.path.join(out_dir, name), "rb") as f:
            digest.update(hashlib.sha256(f.read()).digest())
    packs = ([site["core"]["url"]] + [p["url"] for p in site["packs"].values()]
             + [p["url"] for p in site.get("densePacks", {}).values()])
    for url in packs:
        digest.update(url.encode() + b"\0")
    config = {
        "version": digest.hexdigest()[:16],
        # Kept when the worker installs: the page opens from them offline.
        "shell": ["./"] + shell,
        "core": site["core"]["url"],
        # Every pack this site has; a kept pack not among them is from an older site.
        "packs": packs,
    }
    with open(os.path.join(page_dir, "sw.js"), encoding="utf-8") as f:
        worker = f.read()
    with open(os.path.join(out_dir, "sw.js"), "w", encoding="utf-8") as f:
        f.write("const VELMORA_SW = %s;\n%s" % (json.dumps(config, indent=1), worker))
    return config["version"]


def compress_copies(out_dir):
    """name.gz (and name.br) beside each file that shrinks enough; bytes before and after."""
    before = after = 0
    for root, _, names in os.walk(out_dir):
        for name in names:
            if not name.endswith(COMPRESSIBLE):
                continue
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                data = f.read()
            before += len(data)
            packed = gzip.compress(data, 9, mtime=0)
            if len(packed) > len(data) * (1 - MIN_SAVING):
                # Already compressed (the WebP pictures of a theme): the file is sent as it is.
                after += len(data)
                continue
            with open(path + ".gz", "wb") as f:
                f.write(packed)
            best = len(packed)
            if brotli is not None:
                smaller = brotli.compress(data, quality=11)
                if len(smaller) < best:
                    with open(path + ".br", "wb") as f:
                        f.write(smaller)
                    best = len(smaller)
            after += best
    return before, after


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--assets", required=True)
    ap.add_argument("--page", required=True)
    ap.add_argument("--program", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--no-copies", action="store_true",
                    help="no compressed copies (a quick site, as the browser test's update)")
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
    for name in ("velmora.js", "velmora.wasm"):
        shutil.copy(os.path.join(a.program, name), a.out)
    # The page counts the program's bytes in its loading bar, and keeps what it measured of its
    # frame rate for this program only.
    with open(os.path.join(a.out, "velmora.wasm"), "rb") as f:
        program = f.read()
    site["program"] = {"url": "velmora.wasm", "bytes": len(program),
                       "hash": hashlib.sha256(program).hexdigest()[:12]}
    with open(os.path.join(a.out, "packs.js"), "w", encoding="utf-8") as f:
        f.write("var VELMORA_SITE = %s;\n" % json.dumps(site, ensure_ascii=False, indent=1))

    for name in os.listdir(a.page):
        if name != "sw.js":
            shutil.copy(os.path.join(a.page, name), a.out)
    write_manifest(a.out, write_icons(a.out, a.assets))
    version = write_service_worker(a.out, a.page, site)
    before, after = compress_copies(a.out) if not a.no_copies else (0, 0)
    largest = max(site["packs"].values(), key=lambda p: p["bytes"])
    print("make_site: core pack %.2f MB, %d packs, largest %.2f MB (%s), wasm %.2f MB, "
          "%.2f MB compressible as %.2f MB (%s), version %s" % (
              site["core"]["bytes"] / 1e6, len(site["packs"]), largest["bytes"] / 1e6,
              largest["url"], site["program"]["bytes"] / 1e6, before / 1e6, after / 1e6,
              "gzip and brotli" if brotli else "gzip only: no Python brotli", version))
    if site["densePacks"]:
        dense = max(site["densePacks"].values(), key=lambda p: p["bytes"])
        print("make_site: %d dense-screen packs, largest %.2f MB (%s)" % (
            len(site["densePacks"]), dense["bytes"] / 1e6, dense["url"]))


if __name__ == "__main__":
    main()
