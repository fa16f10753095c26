#!/usr/bin/env python3
"""Writes the bundled monitor library from real EDIDs.

usage: make_monitor_library.py [--lumenix PATH] [--home DIR]
       make_monitor_library.py --import-catalog DIR

The EDIDs and their manifest are in tools/data/edid/. Each becomes
HOME/monitors/<maker>/<model>.vda through `lumenix vdif from-edid`, with the
manifest's manufacturer (the PNP id where it has none) and product name, so
the library does not depend on the machine that builds it. Display names
("manufacturer model") are made unique: where two monitors share one, each
gets its PNP id and product code added to the model ("SyncMaster SAM0107").
Folder and file names are the names in lower case, every run of other
characters than a-z and 0-9 made one "-". Descriptions that do not come from
an EDID (the standard VGA monitor) are left alone. Last, the catalog index
files HOME/etc/Xmonitors (and Xboards) are written with `lumenix catalog
index`. HOME defaults to share/, the bundled server home; lumenix to
build/lumenix.

--import-catalog DIR copies the EDIDs the library is made of from a catalog
folder (its .bin files, their edid-decode .txt and MANIFEST.csv) into
tools/data/edid/: the 150 CRT-like analog ones (a maximum vertical rate of
100 Hz or more, made in 2006 or earlier) and 150 digital ones, taken from the
manufacturers in turn (in the order of their names, each one's EDIDs in the
order of their file names), so that the library shows many makers.
"""

import argparse
import csv
import re
import shutil
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
DATA = ROOT / "tools" / "data" / "edid"
CREDIT = ("EDID data from linuxhw/EDID (https://github.com/linuxhw/EDID, Linux Hardware Project), "
          "CC BY 4.0; serial numbers removed.")
# The first line every description from an EDID has (see lumenix/edid_vdif.cpp).
MARK = "a monitor description made from its EDID."
CRT_LIKE = 150
DIGITAL = 150


def read_manifest(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def slug(text):
    return re.sub(r"[^a-z0-9]+", "-", text.lower()).strip("-")


def quotable(text):
    """A name as the description holds it (lumenix/edid.cpp: quotable)."""
    text = "".join(" " if c in '"\\' else c for c in text if " " <= c <= "~")
    return text.strip(" ").lstrip(" [").strip(" ")


def crt_like(row):
    return (row["analog_digital"] == "analog" and row["max_v_hz"] != ""
            and int(row["max_v_hz"]) >= 100 and int(row["year"]) <= 2006)


def select(rows):
    crt = [r for r in rows if crt_like(r)]
    if len(crt) != CRT_LIKE:
        raise SystemExit(f"make_monitor_library: {len(crt)} CRT-like EDIDs, not {CRT_LIKE}")
    by_maker = {}
    for r in sorted((r for r in rows if r["analog_digital"] == "digital"), key=lambda r: r["file"]):
        by_maker.setdefault(r["manufacturer"] or r["pnp_id"], []).append(r)
    digital = []
    queues = [by_maker[m] for m in sorted(by_maker)]
    while len(digital) < DIGITAL and any(queues):
        for q in queues:
            if q and len(digital) < DIGITAL:
                digital.append(q.pop(0))
    return sorted(crt + digital, key=lambda r: r["file"])


def import_catalog(folder):
    folder = Path(folder)
    rows = read_manifest(folder / "MANIFEST.csv")
    chosen = select(rows)
    DATA.mkdir(parents=True, exist_ok=True)
    for old in DATA.glob("*.bin*"):
        old.unlink()
    for r in chosen:
        for suffix in ("", ".txt"):
            shutil.copyfile(folder / (r["file"] + suffix), DATA / (r["file"] + suffix))
    with open(DATA / "MANIFEST.csv", "w", newline="") as f:
        w = csv.DictWriter(f, fieldnames=list(rows[0].keys()), lineterminator="\n")
        w.writeheader()
        w.writerows(chosen)
    print(f"make_monitor_library: {len(chosen)} EDIDs copied into {DATA}")


def maker(row):
    """The manufacturer a description names: the manifest's (the PNP id
    list's name), or the bare PNP id where it has none or where the list
    marks the id "DO NOT USE" (lumenix/cmd_vdif.cpp: pnpName)."""
    name = row["manufacturer"]
    if not name or name.upper().startswith("DO NOT USE"):
        return row["pnp_id"]
    return name


def plan(rows, taken_names):
    """(row, manufacturer, model, relative path) for every EDID, display names
    unique among themselves and against taken_names. Folders are named by the
    manifest's manufacturer as it stands, so that every file keeps the path
    that configurations name it by."""
    entries = []
    for r in rows:
        manufacturer = maker(r)
        code = r["pnp_id"] + r["product_code"][2:].upper()
        model = r["product_name"] or code
        entries.append([r, manufacturer, model, code])
    count = {}
    for e in entries:
        key = quotable(e[1]) + " " + quotable(e[2])
        count[key] = count.get(key, 0) + 1
    for e in entries:
        key = quotable(e[1]) + " " + quotable(e[2])
        if count[key] > 1 or key in taken_names:
            e[2] = e[2] + " " + e[3]
    names = set(taken_names)
    paths = set()
    result = []
    for r, manufacturer, model, code in entries:
        name = quotable(manufacturer) + " " + quotable(model)
        if name in names:
            raise SystemExit(f"make_monitor_library: two monitors named {name}")
        names.add(name)
        folder = slug(r["manufacturer"] or r["pnp_id"])
        path = f"{folder}/{slug(model)}.vda"
        if path in paths:
            path = f"{folder}/{slug(model)}-{slug(code)}.vda"
        if path in paths:
            raise SystemExit(f"make_monitor_library: two monitors in {path}")
        paths.add(path)
        result.append((r, manufacturer, model, path))
    return result


def hand_written(monitors):
    """Descriptions in the library that were not made from an EDID, and the
    display names they take, read from their MANUFACTURER and MODELNUMBER."""
    names = set()
    for f in sorted(monitors.glob("*/*")):
        if not f.is_file() or f.suffix.lower() not in (".vda", ".vdb"):
            continue
        if generated(f):
            continue
        text = f.read_text(encoding="latin-1")
        keys = dict(re.findall(r'^\s*(MANUFACTURER|MODELNUMBER)\s*=\s*"([^"]*)"', text, re.M))
        names.add(keys.get("MANUFACTURER", "") + " " + keys.get("MODELNUMBER", ""))
    return names


def generated(path):
    try:
        with open(path, encoding="latin-1") as f:
            head = [f.readline() for _ in range(4)]
    except OSError:
        return False
    return any(MARK in line for line in head)


def main(argv):
    parser = argparse.ArgumentParser(description="Writes the bundled monitor library from EDIDs.")
    parser.add_argument("--lumenix", default=str(ROOT / "build" / "lumenix"))
    parser.add_argument("--home", default=str(ROOT / "share"))
    parser.add_argument("--import-catalog", metavar="DIR")
    args = parser.parse_args(argv[1:])
    if args.import_catalog:
        import_catalog(args.import_catalog)
        return 0

    home = Path(args.home)
    monitors = home / "monitors"
    rows = read_manifest(DATA / "MANIFEST.csv")
    # Earlier output goes; hand-written descriptions stay.
    for f in monitors.glob("*/*.vda"):
        if generated(f):
            f.unlink()
    for d in monitors.iterdir():
        if d.is_dir() and not any(d.iterdir()):
            d.rmdir()
    entries = plan(rows, hand_written(monitors))

    for r, manufacturer, model, path in entries:
        source = DATA / r["file"]
        run = subprocess.run([args.lumenix, "--home", str(home), "--manufacturer", manufacturer,
                              "--model", model, "vdif", "from-edid", "--", str(source)],
                             capture_output=True, text=True, encoding="latin-1")
        if run.returncode != 0:
            raise SystemExit(f"make_monitor_library: {r['file']}:\n{run.stderr}")
        origin = f"{r['source_repo'].removeprefix('github:')} {r['source_path']} at commit {r['source_commit'][:12]}"
        credit = "// " + CREDIT + "\n// EDID: " + origin + ".\n"
        first, rest = run.stdout.split("\n", 1)
        target = monitors / path
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text(first + "\n" + credit + rest, encoding="latin-1")

    index = subprocess.run([args.lumenix, "--home", str(home), "catalog", "index"],
                           capture_output=True, text=True)
    if index.returncode != 0:
        raise SystemExit(f"make_monitor_library: the index:\n{index.stderr}")
    print(f"make_monitor_library: {len(entries)} monitors in {monitors}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
