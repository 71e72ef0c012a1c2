#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the version resource of Windows DLLs and programs.

Usage: check-version-resource.py VERSION FILE...

Each file must hold a VS_VERSION_INFO whose fixed part carries VERSION (as
MAJOR.MINOR.PATCH.0) and whose strings give FileVersion and ProductVersion
VERSION, a FileDescription, OriginalFilename the file's own name, the
CompanyName and a LegalCopyright that names the licence.
"""
import os
import struct
import sys

FIXED_SIGNATURE = struct.pack("<I", 0xFEEF04BD)
COMPANY = "BaseMgrService developers"
COPYRIGHT = "Copyright (c) 2026 BaseMgrService developers. MIT licence."


def string_value(data, key):
    """The value of a StringFileInfo entry, or None."""
    needle = (key + "\0").encode("utf-16-le")
    at = data.find(needle)
    if at < 0 or at % 2:
        return None
    at += len(needle)
    at += -at % 4  # the value starts on a 32-bit boundary
    end = at
    while end + 1 < len(data) and data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le")


def problems(path, version):
    data = open(path, "rb").read()
    if "VS_VERSION_INFO\0".encode("utf-16-le") not in data:
        return ["no version resource"]
    found = []
    major, minor, patch = (int(part) for part in version.split("."))
    fixed = data.find(FIXED_SIGNATURE)
    if fixed < 0:
        found.append("no fixed file information")
    else:
        file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<4I", data, fixed + 8)
        wanted = ((major << 16) | minor, patch << 16)
        if (file_ms, file_ls) != wanted or (product_ms, product_ls) != wanted:
            found.append("fixed version is not %s.0" % version)
    expected = {
        "FileVersion": version,
        "ProductVersion": version,
        "OriginalFilename": os.path.basename(path),
        "CompanyName": COMPANY,
        "LegalCopyright": COPYRIGHT,
    }
    for key, value in expected.items():
        actual = string_value(data, key)
        if actual != value:
            found.append("%s is %r, not %r" % (key, actual, value))
    if not string_value(data, "FileDescription"):
        found.append("no FileDescription")
    return found


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    version, paths = sys.argv[1], sys.argv[2:]
    failed = False
    for path in paths:
        for problem in problems(path, version):
            print("%s: %s" % (path, problem))
            failed = True
    if failed:
        sys.exit(1)
    print("version resource %s in %d files" % (version, len(paths)))


if __name__ == "__main__":
    main()
