#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Reads the host program's output as a reader of its lines does: strict UTF-8,
# Python's splitlines() (which also ends a line at \v, \f, \x1c-\x1e, NEL,
# U+2028 and U+2029), and with --json every line parsed and the settings
# file's name given back by the rule of docs/HOST-PROGRAM.md.
# Usage: read_output_lines.py OUTPUT[:NAME_IN_HEX]... (with the name: JSON lines)
import json
import re
import sys


def read(path, hex_name):
    data = open(path, "rb").read()
    text = data.decode("utf-8")  # strict: raises on any invalid byte
    lines = text.splitlines()
    if len(lines) != text.count("\n"):
        print("%s: splitlines() found %d lines, the program wrote %d" % (path, len(lines), text.count("\n")))
        return 1
    if hex_name is None:
        return 0
    name = bytes.fromhex(hex_name)
    found = False
    for line in lines:
        event = json.loads(line)
        if event.get("event") != "settings_load":
            continue
        value = event["file"]
        got = re.sub(rb"\\(\\|x([0-9A-F]{2}))", lambda m: b"\\" if m[1] == b"\\" else bytes.fromhex(m[2].decode()),
                     value.encode())
        if got != name:
            print("%s: the name came back as %r, not %r" % (path, got, name))
            return 1
        found = True
    if not found:
        print("%s: no settings_load event" % path)
        return 1
    return 0


def main():
    failed = 0
    for argument in sys.argv[1:]:
        path, _, hex_name = argument.partition(":")
        failed |= read(path, hex_name or None)
    return failed


if __name__ == "__main__":
    sys.exit(main())
