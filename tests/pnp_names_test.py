#!/usr/bin/env python3
"""The names of one maker agree: a monitor imported with lumenix vdif
from-edid, which names its maker from the system's PNP id list (hwdata),
gets the MANUFACTURER the bundled description made from the same EDID has,
and all bundled descriptions of one PNP id name one maker.

usage: pnp_names_test.py LUMENIX SOURCE_DIR"""
import csv
import re
import subprocess
import sys
from pathlib import Path

PNP_IDS = Path("/usr/share/hwdata/pnp.ids")


def manufacturer(text):
    m = re.search(r'^\s*MANUFACTURER\s*=\s*"([^"]*)"', text, re.M)
    return m.group(1) if m else None


def main():
    lumenix, source = sys.argv[1], Path(sys.argv[2])
    if not PNP_IDS.is_file():
        print(f"FAIL {PNP_IDS} is missing: scripts/install-deps.sh installs it (hwdata)")
        return 1
    data = source / "tools" / "data" / "edid"
    by_path = {r["source_path"]: r for r in csv.DictReader(open(data / "MANIFEST.csv"))}
    failures = 0
    makers = {}
    checked = 0
    for vda in sorted((source / "share" / "monitors").glob("*/*.vda")):
        text = vda.read_text(errors="replace")
        m = re.search(r"^// EDID: linuxhw/EDID (\S+) at commit", text, re.M)
        if not m or m.group(1) not in by_path:
            continue
        row = by_path[m.group(1)]
        bundled = manufacturer(text)
        makers.setdefault(row["pnp_id"], set()).add(bundled)
        r = subprocess.run([lumenix, "vdif", "from-edid", str(data / row["file"])],
                           capture_output=True, text=True)
        imported = manufacturer(r.stdout)
        checked += 1
        if r.returncode != 0 or imported != bundled:
            print(f"FAIL {vda.relative_to(source)}: bundled {bundled!r}, imported {imported!r}")
            failures += 1
    for pnp, names in sorted(makers.items()):
        if len(names) > 1:
            print(f"FAIL PNP id {pnp} has several makers: {sorted(names)}")
            failures += 1
    if checked == 0:
        print("FAIL no bundled description made from an EDID was found")
        failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
