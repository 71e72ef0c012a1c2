#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The ABI guard of the host interfaces and the export.

  abicheck.py [--arch A] check [--component LIB]  include/ (and the built component) against the baseline
  abicheck.py [--arch A] fixtures                 modified copies of the headers that must be caught or accepted
  abicheck.py [--arch A] update                   rewrites the baseline from include/ (a deliberate change)

The baseline is abidw's description of a small probe library compiled from
include/ alone: the four interfaces and the export, and nothing of the
component's internals, so build flags and refactors of src/ never touch it.
There is one for each data model the component ships in: x86_64
(BaseMgrService.abi, 64-bit pointers and slots) and i686
(BaseMgrService-i686.abi: 32-bit pointers and slots, int and long of the same
size, as on 32-bit Windows), each command doing both unless --arch names one.
The built (x86_64 Linux) component is compared with its baseline as well,
which checks its export and the interfaces it was compiled with.

abidiff finds the changes; its exit status cannot judge them: it calls every
change to a table of virtual operations incompatible, an appended operation
included, yet files a retyped slot (a parameter's type changed) as harmless
and leaves it out of its report unless asked. So its full report is read line
by line, and only operations appended after the last slot pass; anything
else, or anything not understood, fails. Two appends break hosts too:
  - an operation added to ITimerCallback, which hosts implement: the component
    would call a slot that a host built earlier does not have;
  - an operation appended after a virtual destructor: the Microsoft ABI gives
    the destructor one slot, GCC's two, so the new slot's index differs.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
INCLUDE = os.path.join(ROOT, "include")
# Each data model: its baseline and the probe's compiler flags. The i686 probe
# needs no 32-bit C library: freestanding, and linked without one.
ARCHES = {
    "x86_64": (os.path.join(HERE, "BaseMgrService.abi"), []),
    "i686": (os.path.join(HERE, "BaseMgrService-i686.abi"), ["-m32", "-ffreestanding", "-nostdlib"]),
}
PROBE_SOURCE = os.path.join(HERE, "InterfaceProbe.cpp")
SONAME = "libBaseMgrService.so"

# Implemented by hosts: the component calls its slots, so none may be added.
HOST_IMPLEMENTED = {"ITimerCallback"}

ABIDW_FLAGS = ["--drop-private-types", "--drop-undefined-syms", "--exported-interfaces-only", "--no-corpus-path",
               "--no-comp-dir-path", "--no-show-locs", "--no-elf-needed", "--type-id-style", "hash"]
ABIDIFF_FLAGS = ["--no-default-suppression", "--no-show-locs"]

# abidiff's exit status bits.
ABIDIFF_ERROR = 1 | 2

# Lines of a report that say nothing by themselves: the
# tree of "X changed because something inside it changed".
NEUTRAL_LINES = [re.compile(pattern) for pattern in (
    r"Functions changes summary: 0 Removed, \d+ Changed( \(\d+ filtered out\))?, 0 Added functions?$",
    r"Variables changes summary: 0 Removed, 0 Changed, 0 Added variables?$",
    r"\d+ functions? with some indirect sub-type changes?:$",
    r"\[C\] 'function IBaseMgrService\* GetBaseMgrService\(\)' has some indirect sub-type changes:$",
    r"return type changed:$",
    r"in pointed to type 'class \w+':$",
    r"type size hasn't changed$",
    r"\d+ member function insertions?:$",
    r"\d+ member function changes?( \(\d+ filtered\))?:$",
    r"no member function changes \(\d+ filtered\);$",
    r"'method [^']*' has some sub-type changes:$",
    r"implicit parameter 0 of type '\w+\*' has sub-type changes:$",
    r"parameter \d+ of type '\w+\*' has sub-type changes:$",
    r"pointed to type 'class \w+' changed, as being reported$",
)]
INSERTION = re.compile(r"'method virtual [^']*?(\w+)::(\w+)\([^']*\)', virtual at voffset (\d+)/(\d+)$")


def run(command, **options):
    return subprocess.run(command, check=False, text=True, capture_output=True, **options)


def must(command, **options):
    result = run(command, **options)
    if result.returncode != 0:
        sys.exit("abicheck: %s failed:\n%s%s" % (command[0], result.stdout, result.stderr))
    return result


def dump_library(library, headers, out):
    """abidw's description of library, limited to the types of headers."""
    must(["abidw", "--headers-dir", headers, "--out-file", out] + ABIDW_FLAGS + [library])


def dump_probe(arch, headers, out, source=PROBE_SOURCE):
    """Compiles the probe from headers for arch and describes it."""
    with tempfile.TemporaryDirectory() as work:
        # Compiled under a relative name so the description names no folder.
        shutil.copy(source, os.path.join(work, "InterfaceProbe.cpp"))
        compiler = os.environ.get("CXX", "g++")
        must([compiler] + ARCHES[arch][1] + ["-std=c++17", "-g", "-O0", "-shared", "-fPIC", "-fvisibility=hidden",
              "-femit-class-debug-always", "-Wl,-soname," + SONAME, "-I", os.path.abspath(headers),
              "InterfaceProbe.cpp", "-o", SONAME], cwd=work)
        dump_library(os.path.join(work, SONAME), os.path.abspath(headers), out)


def slot_tables(abi_file):
    """The operations of each interface in a description, by slot (destructors left out)."""
    tables = {}
    for decl in ElementTree.parse(abi_file).iter("class-decl"):
        if decl.get("is-declaration-only") == "yes":
            continue
        slots = {}
        for member in decl.findall("member-function"):
            offset = int(member.get("vtable-offset", "-1"))
            function = member.find("function-decl")
            if offset >= 0 and function is not None:
                slots[offset] = function.get("name")
        tables[decl.get("name")] = [slots[offset] for offset in sorted(slots)]
    return tables


def abidiff(baseline, candidate, harmless):
    return run(["abidiff"] + ABIDIFF_FLAGS + (["--harmless"] if harmless else []) + [baseline, candidate])


def vet_report(report, slots):
    """Problems in a full (--harmless) report: everything but appended slots."""
    problems = []
    inserted = {}
    for line in (raw.strip() for raw in report.splitlines()):
        if not line:
            continue
        insertion = INSERTION.match(line)
        if insertion:
            interface, operation, offset = insertion.group(1), insertion.group(2), int(insertion.group(3))
            inserted.setdefault(interface, []).append((offset, operation))
            continue
        if not any(pattern.match(line) for pattern in NEUTRAL_LINES):
            problems.append("not an append-only change: " + line)
    for interface, added in sorted(inserted.items()):
        names = ", ".join(operation for _, operation in sorted(added))
        if interface in HOST_IMPLEMENTED:
            problems.append("%s is implemented by hosts and cannot grow (added %s)" % (interface, names))
            continue
        if interface not in slots:
            problems.append("%s is not in the baseline (added %s)" % (interface, names))
            continue
        first = len(slots[interface])
        if sorted(offset for offset, _ in added) != list(range(first, first + len(added))):
            problems.append("%s: %s not right after the last slot (%d) and before the destructor, at %s" %
                            (interface, names, first - 1, ", ".join(str(o) for o, _ in sorted(added))))
        # The Microsoft ABI puts an overload beside the operation of that name,
        # not at the end, moving every slot after it.
        for _, operation in added:
            if operation in slots[interface]:
                problems.append("%s: %s overloads an existing operation" % (interface, operation))
    return problems


def judge(baseline, candidate):
    """(problems, report): an empty list of problems means compatible."""
    shown = abidiff(baseline, candidate, harmless=False)
    full = abidiff(baseline, candidate, harmless=True)
    problems = []
    for result in (shown, full):
        if result.returncode & ABIDIFF_ERROR:
            problems.append("abidiff failed (%d): %s" % (result.returncode, result.stderr.strip()))
    if not problems and (shown.returncode | full.returncode) != 0:
        problems += vet_report(full.stdout, slot_tables(baseline))
    report = shown.stdout if shown.stdout.strip() else full.stdout
    return problems, report


def indent(text):
    return "".join("    " + line + "\n" for line in text.rstrip().splitlines())


def command_check(args):
    failed = False
    with tempfile.TemporaryDirectory() as work:
        candidates = [(arch, "include/ (%s)" % arch, os.path.join(work, arch + ".abi"), None) for arch in args.arches]
        if args.component:
            candidates.append(("x86_64", args.component, os.path.join(work, "component.abi"), args.component))
        for arch, label, out, library in candidates:
            baseline = ARCHES[arch][0]
            if library:
                dump_library(library, INCLUDE, out)
            else:
                dump_probe(arch, INCLUDE, out)
            problems, report = judge(baseline, out)
            if problems:
                failed = True
                print("ABI of %s: BROKEN against %s" % (label, os.path.relpath(baseline, ROOT)))
                print(indent("\n".join(problems)) + indent(report))
            elif report.strip():
                print("ABI of %s: compatible, with additions the baseline lacks (update it):" % label)
                print(indent(report))
            else:
                print("ABI of %s: as in the baseline" % label)
    if failed:
        print("A deliberate break needs a new major version and `tests/abi/abicheck.py update`; see docs/ABI.md.")
    return 1 if failed else 0


def command_update(args):
    for arch in args.arches:
        dump_probe(arch, INCLUDE, ARCHES[arch][0])
        print("wrote " + os.path.relpath(ARCHES[arch][0], ROOT))
    return 0


# Each case: what it shows, edits (header, pattern, replacement), and whether
# the guard must accept it. An edit whose pattern does not match fails the case.
FIXTURES = [
    ("headers unchanged", [], True),
    ("StartUA and StopUA swapped", [("IBaseMgrService.h", r"(virtual int StartUA\(\) = 0;)(.*?)(virtual int StopUA\(\) = 0;)",
                                     r"\3\2\1")], False),
    ("StopUA and GetUAPort swapped",
     [("IBaseMgrService.h", r"(virtual int StopUA\(\) = 0;)(.*?)(virtual int GetUAPort\(\) = 0;)", r"\3\2\1")], False),
    ("an operation inserted before GetUAPort",
     [("IBaseMgrService.h", r"(virtual int StopUA\(\) = 0;)", r"\1\n    virtual int Inserted() = 0;")], False),
    ("GetLanguage removed", [("IBaseMgrSettings.h", r"\n *virtual int GetLanguage\(\) = 0;", "")], False),
    ("AddTimer's count retyped to long long", [("ITimerService.h", r"AddTimer\(int count", "AddTimer(long long count")],
     False),
    ("StopUA returns long long", [("IBaseMgrService.h", r"virtual int StopUA\(\)", "virtual long long StopUA()")], False),
    ("the export renamed", [("InterfaceProbe.cpp", r"\* GetBaseMgrService\(\)", "* GetBaseMgrServiceEx()")], False),
    ("the export takes an argument", [("InterfaceProbe.cpp", r"GetBaseMgrService\(\)", "GetBaseMgrService(int)")], False),
    ("an operation appended after ~IBaseMgrService",
     [("IBaseMgrService.h", r"(virtual ~IBaseMgrService\(\) \{\})", r"\1\n\npublic:\n    virtual int Appended() = 0;")],
     False),
    ("an overload of SetLanguage appended to IBaseMgrSettings",
     [("IBaseMgrSettings.h", r"(virtual int GetEnableIPv6\(\) = 0;)", r"\1\n    virtual int SetLanguage(const char*) = 0;")],
     False),
    ("an operation appended to ITimerCallback",
     [("ITimerCallback.h", r"(virtual int OnTimer\(int total, int id\) = 0;)", r"\1\n    virtual int Appended() = 0;")],
     False),
    ("GetUAPort and GetLastFailure swapped",
     [("IBaseMgrService.h", r"(virtual int GetUAPort\(\) = 0;)(.*?)(virtual int32_t GetLastFailure\(char\* text, int32_t size\) = 0;)",
       r"\3\2\1")], False),
    ("GetLastFailure and GetVersion swapped",
     [("IBaseMgrService.h",
       r"(virtual int32_t GetLastFailure\(char\* text, int32_t size\) = 0;)(.*?)(virtual const char\* GetVersion\(\) = 0;)",
       r"\3\2\1")], False),
    ("an operation inserted before GetVersion",
     [("IBaseMgrService.h", r"(virtual int32_t GetLastFailure\(char\* text, int32_t size\) = 0;)",
       r"\1\n    virtual int Inserted() = 0;")], False),
    ("an operation appended to IBaseMgrService",
     [("IBaseMgrService.h", r"(virtual const char\* GetVersion\(\) = 0;)", r"\1\n    virtual int Appended() = 0;")],
     True),
    ("an operation appended to IBaseMgrSettings",
     [("IBaseMgrSettings.h", r"(virtual int GetEnableIPv6\(\) = 0;)", r"\1\n    virtual int Appended(int) = 0;")], True),
    ("two operations appended to ITimerService",
     [("ITimerService.h", r"(virtual int StopTimer\(int id\) = 0;)",
       r"\1\n    virtual int Appended() = 0;\n    virtual int AppendedToo() = 0;")], True),
]


def command_fixtures(args):
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        for arch, (name, edits, accepted) in ((arch, fixture) for arch in args.arches for fixture in FIXTURES):
            case = os.path.join(work, "case")
            shutil.rmtree(case, ignore_errors=True)
            shutil.copytree(INCLUDE, case)
            source = os.path.join(work, "InterfaceProbe.cpp")
            shutil.copy(PROBE_SOURCE, source)
            for file_name, pattern, replacement in edits:
                path = source if file_name == "InterfaceProbe.cpp" else os.path.join(case, file_name)
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                text, count = re.subn(pattern, replacement, text, count=1, flags=re.S)
                if count != 1:
                    sys.exit("abicheck: fixture '%s': no match for %s in %s" % (name, pattern, file_name))
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
            out = os.path.join(work, "case.abi")
            dump_probe(arch, case, out, source)
            problems, report = judge(ARCHES[arch][0], out)
            verdict = "accepted" if not problems else "caught"
            right = (not problems) == accepted
            failures += 0 if right else 1
            print("%s %s (%s): %s" % ("ok  " if right else "FAIL", name, arch, verdict))
            if problems:
                print(indent("\n".join(problems)))
            if report.strip():
                print(indent(report))
    print("fixtures: %s" % ("all as expected" if failures == 0 else "%d not as expected" % failures))
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--arch", choices=sorted(ARCHES), help="one data model only (default: each)")
    commands = parser.add_subparsers(dest="command", required=True)
    check = commands.add_parser("check", help="compare include/ (and a built component) with the baseline")
    check.add_argument("--component", help="the built libBaseMgrService.so (with debug information)")
    check.set_defaults(run=command_check)
    commands.add_parser("fixtures", help="show that the guard catches breaks and accepts appends").set_defaults(
        run=command_fixtures)
    commands.add_parser("update", help="rewrite the baseline from include/").set_defaults(run=command_update)
    args = parser.parse_args()
    args.arches = [args.arch] if args.arch else list(ARCHES)
    return args.run(args)


if __name__ == "__main__":
    sys.exit(main())
