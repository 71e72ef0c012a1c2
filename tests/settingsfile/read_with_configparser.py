# SPDX-License-Identifier: MIT
"""Prints one section of an INI file as Python's configparser reads it.

Usage: read_with_configparser.py FILE SECTION
Bytes are read as Latin-1 so that any byte passes through unchanged; every
"key=value" line goes out in the same encoding. Strict parsing: a duplicate
section or key, or a line that is neither, fails with exit code 1.
"""
import configparser
import sys


def main():
    path, section = sys.argv[1], sys.argv[2]
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str  # keep the keys' case
    try:
        with open(path, encoding="latin-1") as handle:
            parser.read_file(handle)
    except configparser.Error as error:
        print(error, file=sys.stderr)
        return 1
    out = sys.stdout.buffer
    for key, value in parser.items(section):
        out.write(("%s=%s\n" % (key, value)).encode("latin-1"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
