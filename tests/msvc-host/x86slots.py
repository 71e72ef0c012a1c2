#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Compares, for x86, the slot and the `this` register of every interface call
as mingw-w64's GCC (the component's compiler) and clang in MSVC mode (a host's)
compile SlotCalls.cpp: a mismatch named here, before the x86 host runs and
crashes on it. Also checks that SlotCalls.cpp and the host (MsvcHost.cpp) call
every operation of the interfaces, appended ones included. Exit status 0 when
all agree."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
INCLUDE = os.path.join(os.path.dirname(os.path.dirname(HERE)), "include")
SOURCE = os.path.join(HERE, "SlotCalls.cpp")
HOST = os.path.join(HERE, "MsvcHost.cpp")
INTERFACES = ["IBaseMgrService", "IBaseMgrSettings", "ITimerService", "ITimerCallback"]
# A pure virtual operation of an interface header.
OPERATION = re.compile(r"\bvirtual\b[^;(]*?\b(\w+)\s*\([^;]*\)\s*=\s*0\s*;")

LABEL = re.compile(r"^_(Slot_\w+):")
# The vtable pointer read through ecx: `this` is in ecx, as thiscall has it.
VTABLE_FROM_ECX = re.compile(r"^\s*movl\s+\(%ecx\),\s*%(\w+)")
# The call (or tail call) through a slot of that table.
SLOT_CALL = re.compile(r"^\s*(?:call|jmp)l?\s+\*(\d*)\(%(\w+)\)")


def tool(name):
    path = shutil.which(name) or shutil.which(name + "-14")
    if path is None:
        sys.exit("x86slots: %s not found" % name)
    return path


def slots(compiler_command):
    """{function: (slot offset, vtable read through ecx)} from the assembly."""
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "slots.s")
        subprocess.run(compiler_command + ["-std=c++17", "-O2", "-S", "-I", INCLUDE, SOURCE, "-o", out], check=True)
        with open(out) as f:
            lines = f.read().splitlines()
    found = {}
    function = None
    vtable_register = None
    for line in lines:
        label = LABEL.match(line)
        if label:
            function, vtable_register = label.group(1), None
            continue
        if function is None or function in found:
            continue
        from_ecx = VTABLE_FROM_ECX.match(line)
        if from_ecx:
            vtable_register = from_ecx.group(1)
            continue
        call = SLOT_CALL.match(line)
        if call:
            found[function] = (int(call.group(1) or 0), call.group(2) == vtable_register)
    return found


def operations():
    """{interface: [operation, ...]} in the order of the headers."""
    found = {}
    for interface in INTERFACES:
        with open(os.path.join(INCLUDE, interface + ".h")) as f:
            found[interface] = OPERATION.findall(f.read())
    return found


def uncalled(expected):
    """The operations that SlotCalls.cpp or the host leaves out."""
    with open(HOST) as f:
        host = f.read()
    problems = []
    for interface, names in operations().items():
        for name in names:
            if "Slot_%s_%s" % (interface, name) not in expected:
                problems.append("%s::%s: no Slot_%s_%s in SlotCalls.cpp" % (interface, name, interface, name))
            # The host implements the callback and calls everything else.
            call = r"\b%s\([^)]*\) override" % name if interface == "ITimerCallback" else r"->%s\(" % name
            if not re.search(call, host):
                problems.append("%s::%s: not %s by MsvcHost.cpp" %
                                (interface, name, "implemented" if interface == "ITimerCallback" else "called"))
    return problems


def main():
    gcc = slots([tool("i686-w64-mingw32-g++-posix")])
    msvc = slots([tool("clang"), "--target=i686-pc-windows-msvc"])
    with open(SOURCE) as f:
        expected = re.findall(r"\b(Slot_\w+)\(", f.read())
    problems = uncalled(expected)
    for function in expected:
        if function not in gcc or function not in msvc:
            problems.append("%s: no call through a slot found" % function)
            continue
        (gcc_offset, gcc_ecx), (msvc_offset, msvc_ecx) = gcc[function], msvc[function]
        if gcc_offset != msvc_offset:
            problems.append("%s: slot %d under GCC, %d under MSVC" % (function, gcc_offset // 4, msvc_offset // 4))
        if not (gcc_ecx and msvc_ecx):
            problems.append("%s: `this` not in ecx (GCC %s, MSVC %s)" % (function, gcc_ecx, msvc_ecx))
    for problem in problems:
        print("x86 slots: " + problem)
    if problems:
        return 1
    print("x86 slots: %d calls take the same slot with `this` in ecx under GCC and MSVC; the host calls each" %
          len(expected))
    return 0


if __name__ == "__main__":
    sys.exit(main())
