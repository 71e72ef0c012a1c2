#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Every tracked source, header, script and build file names its licence on
its first line (after a #! or <?xml line): the line licence scanners and
vendoring tools read. With --fix, adds the line where it is missing."""
import subprocess
import sys

MARK = "SPDX-License-Identifier: MIT"

# How a file of each kind writes a comment line.
COMMENTS = {
    ".cpp": "// {}", ".h": "// {}", ".c": "// {}", ".rc.in": "// {}",
    ".sh": "# {}", ".py": "# {}", ".cmake": "# {}", "CMakeLists.txt": "# {}",
    ".cmake.in": "# {}", ".pc.in": "# {}", ".gp": "# {}", ".clang-format": "# {}",
    ".gitignore": "# {}", ".ci/run": "# {}",
    ".map": "/* {} */", ".def": "; {}", ".xml": "<!-- {} -->",
}


def comment_for(path):
    for suffix in sorted(COMMENTS, key=len, reverse=True):
        if path.endswith(suffix):
            return COMMENTS[suffix].format(MARK)
    return None


def main():
    fix = "--fix" in sys.argv[1:]
    files = subprocess.run(["git", "ls-files"], capture_output=True, text=True,
                           check=True).stdout.splitlines()
    missing = []
    for path in files:
        line = comment_for(path)
        if line is None:
            continue
        with open(path, encoding="utf-8", errors="surrogateescape") as f:
            lines = f.read().split("\n")
        first = 1 if lines and (lines[0].startswith("#!") or lines[0].startswith("<?xml")) else 0
        if len(lines) > first and MARK in lines[first]:
            continue
        missing.append(path)
        if fix:
            lines.insert(first, line)
            with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
                f.write("\n".join(lines))
    if missing and not fix:
        print("licence line missing (scripts/check-licence-lines.py --fix adds it):", file=sys.stderr)
        for path in missing:
            print("  " + path, file=sys.stderr)
        return 1
    print(f"licence: every source, script and build file says {MARK}"
          + (f" ({len(missing)} added)" if missing else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
