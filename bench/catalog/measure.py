#!/usr/bin/env python3
"""The setup tool's start on a home with full catalogs, against the shell.

    bench/catalog/measure.py [--build DIR] [--rounds N] [--home DIR]
                             [--boards N] [--monitors N]

Writes the synthetic home (make_home.py: 1000 boards, 500 monitors, the
catalogs' capacity, unless --boards and --monitors ask for more) unless
--home names one already written, and times, N rounds (default 15), each
round in this order:

  cold  `lumenix --home HOME setup` from start to the main menu on the
        headless terminal, with no index files (removed before each run):
        the tool loads every description and writes both index files;
  cat   `cat` of every description file (one process, output discarded);
  warm  the same start with the index files the cold run wrote: the tool
        reads them and the two directory trees, and loads nothing else
        but what the configuration names;
  find  `find HOME/boards HOME/monitors` (output discarded).

The key script that reaches the main menu depends on whether the machine
has /etc/Qorvel.ini: without it the tool shows the home's first-run text
(etc/README) after the start screen, and one more Enter ends it:

  /etc/Qorvel.ini missing:  LUMENIX_KEYS="Enter Enter"  (start screen, README)
  /etc/Qorvel.ini present:  LUMENIX_KEYS="Enter"        (start screen)

The script then runs out at the main menu, so each run ends with status 3
there. Before timing, one run of each kind is checked: status 3, the last
screen dump taken at the end of the script, and the main menu on it.

Prints the minimum and the median of each, in milliseconds, and the ratios
cold/cat and warm/find of both. Wall-clock times; on a machine shared with
other work the minimum is the figure to trust.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SYSTEM_CONFIG = "/etc/Qorvel.ini"


def key_script():
    return "Enter" if os.path.exists(SYSTEM_CONFIG) else "Enter Enter"


def descriptions(home):
    files = []
    for tree in ("boards", "monitors"):
        for vendor in sorted(os.listdir(os.path.join(home, tree))):
            directory = os.path.join(home, tree, vendor)
            files.extend(os.path.join(directory, f) for f in sorted(os.listdir(directory)))
    return files


def remove_index(home):
    for name in ("Xboards", "Xmonitors"):
        try:
            os.remove(os.path.join(home, "etc", name))
        except FileNotFoundError:
            pass


def timed(argv, env=None, expect=0):
    start = time.perf_counter_ns()
    done = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    elapsed = (time.perf_counter_ns() - start) / 1e6
    if done.returncode != expect:
        sys.exit("measure: %s ended with status %d, not %d" % (argv[0], done.returncode, expect))
    return elapsed


def check_menu(lumenix, home, env, what):
    """One run with screen dumps: it must end at the main menu."""
    with tempfile.NamedTemporaryFile(prefix="lumenix-screens.") as screens:
        run_env = dict(env, LUMENIX_SCREEN=screens.name)
        done = subprocess.run([lumenix, "--home", home, "setup"], env=run_env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        text = open(screens.name, encoding="utf-8").read()
    last = text[text.rfind("frame "):]
    if done.returncode != 3 or " end " not in last.split("\n", 1)[0] or \
            "Graphics Board:" not in last or "Font Path:" not in last:
        sys.exit("measure: the %s run did not end at the main menu (status %d):\n%s"
                 % (what, done.returncode, last))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--home", help="a home make_home.py wrote (default: a new one)")
    parser.add_argument("--boards", type=int, default=1000, help="boards of a new home")
    parser.add_argument("--monitors", type=int, default=500, help="monitors of a new home")
    args = parser.parse_args()
    lumenix = os.path.join(os.path.abspath(args.build), "lumenix")

    scratch = None
    home = args.home
    if not home:
        scratch = tempfile.TemporaryDirectory(prefix="lumenix-catalog.")
        home = os.path.join(scratch.name, "home")
        subprocess.run([sys.executable, os.path.join(HERE, "make_home.py"), home,
                        "--boards", str(args.boards), "--monitors", str(args.monitors)], check=True)
    home = os.path.abspath(home)
    files = descriptions(home)
    env = dict(os.environ, LUMENIX_TERMINAL="headless", LUMENIX_KEYS=key_script())
    env.pop("LUMENIX_SCREEN", None)

    remove_index(home)
    check_menu(lumenix, home, env, "cold")
    check_menu(lumenix, home, env, "warm")

    times = {"cold": [], "cat": [], "warm": [], "find": []}
    for _ in range(args.rounds):
        remove_index(home)
        times["cold"].append(timed([lumenix, "--home", home, "setup"], env, expect=3))
        times["cat"].append(timed(["cat"] + files))
        times["warm"].append(timed([lumenix, "--home", home, "setup"], env, expect=3))
        times["find"].append(timed(["find", os.path.join(home, "boards"),
                                    os.path.join(home, "monitors")]))

    print("catalog: %d descriptions (%d KiB), %d rounds, keys \"%s\""
          % (len(files), sum(os.path.getsize(f) for f in files) // 1024, args.rounds,
             key_script()))
    print("%-6s %9s %9s" % ("", "min ms", "median ms"))
    for name in ("cold", "cat", "warm", "find"):
        print("%-6s %9.2f %9.2f" % (name, min(times[name]), statistics.median(times[name])))
    for a, b in (("cold", "cat"), ("warm", "find")):
        print("%s/%s  min %.2f  median %.2f" % (a, b, min(times[a]) / min(times[b]),
                                                statistics.median(times[a]) /
                                                statistics.median(times[b])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
