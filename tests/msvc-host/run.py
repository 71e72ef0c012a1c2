#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the Microsoft-ABI host under Wine from its own folder, away from the
DLLs, as hosts run: msvc-host.exe FOLDER\\BaseMgrService.dll SETTINGS-FILE.

  run.py HOST-FOLDER COMPONENT-DLL

The settings' SIP port, 5071, is held meanwhile (or already taken): the host
checks that GetUAPort reports the later port the user agent bound. Wine's
session (WINEPREFIX and its server) is the caller's. Exit status: the host's."""
import os
import socket
import subprocess
import sys


def windows_path(path):
    return subprocess.run(["winepath", "-w", os.path.abspath(path)], check=True, capture_output=True,
                          text=True).stdout.strip()


def main():
    folder, component = sys.argv[1:]
    settings = os.path.join(folder, "msvc-host.ini")
    holder = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        holder.bind(("0.0.0.0", 5071))
    except OSError:
        pass  # taken by another process: just as good
    run = subprocess.run(["wine", "./msvc-host.exe", windows_path(component), windows_path(settings)], cwd=folder,
                         timeout=120)
    return run.returncode


if __name__ == "__main__":
    sys.exit(main())
