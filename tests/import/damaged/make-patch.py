#!/usr/bin/env python3
"""Writes the patch file (DamagePatch.h) that turns BASE_FILE into FOUND, for the damaged corpus.

Usage: make-patch.py BASE_NAME BASE_FILE FOUND "what it does" > tests/import/damaged/NAME.patch
BASE_NAME is what the test makes BASE_FILE from: a roll-shaped variant (jet3, jet4, ace) or a file of
the sample folder (damaged/null-columns.mdb). Differences closer than 16 bytes share one line.
"""
import sys

base_name, base_file, found_file, what = sys.argv[1:5]
base = open(base_file, "rb").read()
found = open(found_file, "rb").read()
print("# " + what)
print("base " + base_name)
if len(found) != len(base):
    print("size %d" % len(found))
    base = base[: len(found)] + b"\0" * max(0, len(found) - len(base))
runs = []
for i, (a, b) in enumerate(zip(base, found)):
    if a != b:
        if runs and i - runs[-1][1] <= 16:
            runs[-1][1] = i + 1
        else:
            runs.append([i, i + 1])
for start, end in runs:
    print("at %x %s" % (start, found[start:end].hex()))
