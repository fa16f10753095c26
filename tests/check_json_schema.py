#!/usr/bin/env python3
"""lumenix check --json validated against docs/check.schema.json.

usage: check_json_schema.py LUMENIX SOURCE_DIR

Runs check on configurations of every kind of result (clean, problems,
unknown names with and without --lenient, a file that cannot be read, a
screen without timings) and validates each document. Exits 0 when all
validate and their "ok" agrees with the exit status."""
import json
import os
import subprocess
import sys
import tempfile

import jsonschema


def main():
    lumenix, source = sys.argv[1], sys.argv[2]
    data = os.path.join(source, "tests", "data")
    with open(os.path.join(source, "docs", "check.schema.json")) as f:
        schema = json.load(f)
    jsonschema.Draft7Validator.check_schema(schema)
    validator = jsonschema.Draft7Validator(schema)
    names = os.path.join(data, "check_names", "names.ini")
    with tempfile.TemporaryDirectory() as tmp:
        control = os.path.join(tmp, "control\x1b[2J.ini")
        with open(control, "wb") as f:
            f.write(b"[SCREEN]\nMonitor = \"\xff\x01.vda\";\n[RESOLUTIONS] 640x480;\n")
        runs = [
            ["check"],
            ["--config", os.path.join(data, "lumenix_cli", "bad.ini"), "check"],
            ["--config", names, "check"],
            ["--config", names, "check", "--lenient"],
            ["--config", "/nonexistent/Qorvel.ini", "check"],
            ["--home", os.path.join(data, "check_explain"), "check"],
            ["--home", os.path.join(data, "lumenix_cli", "home"), "check"],
            ["--config", control, "check"],
        ]
        failures = 0
        for args in runs:
            r = subprocess.run([lumenix, *args, "--json"], capture_output=True)
            what = " ".join(args)
            try:
                document = json.loads(r.stdout)
            except ValueError as e:
                print(f"FAIL {what}: not JSON: {e}")
                failures += 1
                continue
            errors = list(validator.iter_errors(document))
            for e in errors:
                print(f"FAIL {what}: {'/'.join(map(str, e.absolute_path))}: {e.message}")
            failures += len(errors)
            if document.get("ok") != (r.returncode == 0) or r.returncode not in (0, 1):
                print(f"FAIL {what}: ok {document.get('ok')} but exit status {r.returncode}")
                failures += 1
            if r.stderr:
                print(f"FAIL {what}: --json wrote to standard error: {r.stderr!r}")
                failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
