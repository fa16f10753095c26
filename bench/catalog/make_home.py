#!/usr/bin/env python3
"""Writes a synthetic server home with a full board and monitor catalog.

    bench/catalog/make_home.py HOME [--boards N] [--monitors N] [--share DIR]

HOME gets the bundled home's etc/ (without the index files etc/Xboards and
etc/Xmonitors) and fonts/, its standard VGA board and monitor (the ones the
bundled configuration names), and N - 1 more boards (default 1000 in all,
the catalog's capacity) and N - 1 more monitors (default 500), spread over
25 vendor directories each.

Every board is one of the bundled board descriptions with its vendor and
board names replaced, so sizes and contents are those of real ones (1.5 to
5 KiB). Every monitor is a monitor description in the bundled VGA monitor's
layout with 3 to 14 timings: some named from etc/Xtimings, the rest written
out as preadjusted timings copied from there (2 to 9 KiB). All of them load
without a report. Names are synthetic ("Vendor 07" "Board 0123"), and the
same arguments always give the same files.
"""
import argparse
import glob
import os
import re
import shutil
import sys

VENDORS = 25


def timings(xtimings_text):
    """The [PREADJUSTED_TIMING] sections of etc/Xtimings: (name, body)."""
    sections = []
    for block in re.split(r"(?m)^\[PREADJUSTED_TIMING\]$", xtimings_text)[1:]:
        body = block.split("\n// ", 1)[0].rstrip() + "\n"
        name = re.search(r'PREADJUSTEDTIMINGNAME = "([^"]+)"', body).group(1)
        sections.append((name, body))
    return sections


def board_text(template, vendor, board):
    text = re.sub(r'(\n\s*VENDOR\s*=\s*)"[^"]*"', r'\g<1>"%s"' % vendor, template, count=1)
    return re.sub(r'(\n\s*BOARD\s*=\s*)"[^"]*"', r'\g<1>"%s"' % board, text, count=1)


def monitor_text(maker, model, index, all_timings):
    count = 3 + index % 12
    named = (index % 4) + 1
    chosen = [all_timings[(index * 7 + i * 13) % len(all_timings)] for i in range(count)]
    lines = [
        "// %s %s: a multisync colour monitor with %d timings, %d of them named"
        % (maker, model, count, named),
        "// from etc/Xtimings and the rest written out.",
        "",
        "[MONITOR_DESCRIPTION]",
        '    MANUFACTURER = "%s";' % maker,
        '    MODELNUMBER = "%s";' % model,
        '    VERSION = "1.0";',
        "    MONITORTYPE = COLOR;",
        "",
        "[OPERATIONAL_LIMITS]",
        "    MAXHORPIXEL = 2048;",
        "    MAXVERPIXEL = 1536;",
        "    VIDEOTYPE = ANALOG;",
        "    SYNCTYPE = TTL;",
        "    SYNCCONFIGURATION = SEPARATE;",
        "    TERMINATIONRESISTANCE = 75;",
        "    WHITELEVEL = 0.700;",
        "    BLACKLEVEL = 0.000;",
        "    BLANKLEVEL = 0.000;",
        "    MAXPIXELCLOCK = 300.000;",
        "    MINHORFREQUENCY = 30.000;",
        "    MAXHORFREQUENCY = 130.000;",
        "    MINVERFREQUENCY = 50.000;",
        "    MAXVERFREQUENCY = 160.000;",
        "",
        "    [ESTABLISHED_TIMINGS]",
        "        " + " ".join('"%s"' % name for name, _ in chosen[:named]) + ";",
        "",
    ]
    for _, body in chosen[named:]:
        lines.append("    [PREADJUSTED_TIMING]")
        lines.extend("    " + l if l.strip() else l for l in body.rstrip().split("\n"))
        lines.append("")
    return "\n".join(lines)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="ascii") as f:
        f.write(text)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("home")
    parser.add_argument("--boards", type=int, default=1000)
    parser.add_argument("--monitors", type=int, default=500)
    parser.add_argument("--share", default=os.path.join(here, "..", "..", "share"))
    args = parser.parse_args()
    share = os.path.abspath(args.share)
    if os.path.exists(args.home):
        shutil.rmtree(args.home)
    shutil.copytree(os.path.join(share, "etc"), os.path.join(args.home, "etc"),
                    ignore=shutil.ignore_patterns("Xboards", "Xmonitors"))
    shutil.copytree(os.path.join(share, "fonts"), os.path.join(args.home, "fonts"))
    for kind, suffix in (("boards", "xqa"), ("monitors", "vda")):
        os.makedirs(os.path.join(args.home, kind, "ibm"))
        shutil.copy(os.path.join(share, kind, "ibm", "vga." + suffix),
                    os.path.join(args.home, kind, "ibm", "vga." + suffix))

    templates = []
    for path in sorted(glob.glob(os.path.join(share, "boards", "*", "*.xqa"))):
        with open(path, encoding="ascii") as f:
            templates.append(f.read())
    for i in range(1, args.boards):
        vendor = "vendor%02d" % (i % VENDORS)
        text = board_text(templates[i % len(templates)], "Vendor %02d" % (i % VENDORS),
                          "Board %04d" % i)
        write(os.path.join(args.home, "boards", vendor, "board%04d.xqa" % i), text)

    with open(os.path.join(share, "etc", "Xtimings"), encoding="ascii") as f:
        all_timings = timings(f.read())
    for i in range(1, args.monitors):
        vendor = "maker%02d" % (i % VENDORS)
        text = monitor_text("Maker %02d" % (i % VENDORS), "Model %04d" % i, i, all_timings)
        write(os.path.join(args.home, "monitors", vendor, "model%04d.vda" % i), text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
