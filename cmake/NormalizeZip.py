#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes a .zip again with nothing of the machine or the moment that made
it: members sorted by name, each dated SOURCE_DATE_EPOCH (UTC), with its
Unix mode and no owner (the archiver records the builder's user and group).

Usage: NormalizeZip.py FILE.zip...
"""
import os
import sys
import time
import zipfile


def normalize(path, epoch):
    stamp = time.gmtime(max(epoch, 315532800))[:6]  # a .zip cannot date before 1980
    with zipfile.ZipFile(path) as source:
        members = [(info, source.read(info)) for info in source.infolist()]
    members.sort(key=lambda member: member[0].filename)
    temporary = path + ".normalized"
    with zipfile.ZipFile(temporary, "w") as target:
        for old, data in members:
            info = zipfile.ZipInfo(old.filename, stamp)
            info.create_system = 3  # Unix: the mode below holds
            info.external_attr = old.external_attr & 0xFFFF0000 | (0x10 if old.is_dir() else 0)
            info.compress_type = zipfile.ZIP_STORED if old.is_dir() else zipfile.ZIP_DEFLATED
            target.writestr(info, data, compresslevel=9)
    os.replace(temporary, path)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    epoch = int(os.environ["SOURCE_DATE_EPOCH"])
    for path in sys.argv[1:]:
        normalize(path, epoch)


if __name__ == "__main__":
    main()
