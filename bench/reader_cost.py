#!/usr/bin/env python3
"""Instructions per byte of the reader's tokenizer and statement lookup.

For each workload of reader_bench, runs one read under callgrind and counts
the instructions of the tokenizer and lookups: the functions VESAToken,
VESASection and the statement lookup, with everything they call (C library
included), each instruction once however the three call each other. Divides
them by the bytes the tokenizer moved over in that read, rescans included,
as the counting build reader_bench_count reports them.

    bench/reader_cost.py [BUILD_DIR]      (default: build)

Prints one line per workload: instructions of the whole read, of the
tokenizer and lookups, bytes scanned, instructions per byte; then where the
tokenizer's instructions went, function by function (each with what it
called outside the set), per byte scanned.
"""
import os
import re
import subprocess
import sys
import tempfile

# The tokenizer and the lookups: a function is in the set when its name,
# without its argument list, ends in one of these.
SCANNERS = ("VESAToken", "VESASection", "lookup", "copyToken")
WORKLOADS = ("configuration", "monitor")


def in_set(name):
    base = name.replace("(anonymous namespace)::", "").split("(", 1)[0]
    return any(base == s or base.endswith("::" + s) for s in SCANNERS)


def set_cost(path):
    """(total, cost of the set) from a callgrind output file with Ir only."""
    names = {}
    fn = None
    call_target = None
    self_cost = {}
    out_by_caller = {}  # calls from the set to functions outside it
    total = 0
    for line in open(path, encoding="utf-8", errors="replace"):
        line = line.rstrip("\n")
        if line.startswith("summary:"):
            total = int(line.split()[1])
            continue
        m = re.match(r"^(c?fn)=\((\d+)\)(?: (.*))?$", line)
        if m:
            kind, ident, name = m.groups()
            if name is not None:
                names[ident] = name
            if kind == "fn":
                fn = names[ident]
            else:
                call_target = names[ident]
            continue
        if line.startswith("calls="):
            continue
        if not line or not (line[0].isdigit() or line[0] in "+-*"):
            continue
        cost = int(line.split()[-1])
        if call_target is not None:
            # The cost line after calls=: what that call cost, inclusive.
            if fn is not None and in_set(fn) and not in_set(call_target):
                out_by_caller[fn] = out_by_caller.get(fn, 0) + cost
            call_target = None
            continue
        if fn is not None:
            self_cost[fn] = self_cost.get(fn, 0) + cost
    parts = {}
    for f, c in self_cost.items():
        if in_set(f):
            key = f.replace("(anonymous namespace)::", "").split("(", 1)[0]
            parts[key] = parts.get(key, 0) + c
    for f, c in out_by_caller.items():
        key = f.replace("(anonymous namespace)::", "").split("(", 1)[0]
        parts[key] = parts.get(key, 0) + c
    inside = sum(parts.values())
    return total, inside, parts


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    bench = os.path.join(build, "bench", "reader_bench")
    count = os.path.join(build, "bench", "reader_bench_count")
    print("%-14s %12s %12s %12s %8s" % ("workload", "instructions", "tokenizer", "bytes", "per byte"))
    profiles = []
    with tempfile.TemporaryDirectory() as tmp:
        for w in WORKLOADS:
            out = os.path.join(tmp, "callgrind." + w)
            subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, bench,
                            "--once", w], check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            total, inside, parts = set_cost(out)
            text = subprocess.run([count, "--once", w], check=True, capture_output=True,
                                  text=True).stdout
            scanned = int(re.search(r"bytes scanned (\d+)", text).group(1))
            print("%-14s %12d %12d %12d %8.2f" % (w, total, inside, scanned, inside / scanned))
            profiles.append((w, scanned, parts))
    for w, scanned, parts in profiles:
        print("%s, per byte scanned: %s" % (w, ", ".join(
            "%s %.2f" % (name, cost / scanned)
            for name, cost in sorted(parts.items(), key=lambda p: -p[1]))))


if __name__ == "__main__":
    main()
