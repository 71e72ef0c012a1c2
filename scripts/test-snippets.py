#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Builds the host snippets of README.md and docs/HOSTING.md against the
installed package (Linux) and the unpacked .zip (Windows, mingw-w64), so that
the documents cannot drift from the SDK.

A snippet to build carries a marker on the line before its fence:

    <!-- snippet: cpp linux; given: const char* path -->

kind: cpp, cmake or sh; system: linux (the default) or windows; given: what
the code around the snippet provides (declarations, comma-separated). Every
C++ and CMake fence of the documents must be marked (the check fails on an
unmarked one); a shell fence is built only when marked (the others are the
project's own commands).

- cpp: includes go to the top, definitions (classes, functions) to file
  scope, statements into a function whose parameters are the given
  declarations; compiled with warnings on (-fsyntax-only).
- cmake: the marked CMake snippets of one document, in order, form one
  project around a small main.cpp; configured, built, installed into a
  folder of its own and run from another folder (Linux).
- cmake vendored: a host's lines that take the source tree in
  (FetchContent, add_subdirectory); each of its lines must be a line of
  tests/vendoring/CMakeLists.txt, the host project that the packages stage
  builds both ways and runs.
- sh: run with bash in that project's folder (linux: the snippets build
  myhost from main.cpp with pkg-config, which is then run; windows: the
  cross build, with $HOME/sdk/BaseMgrService-<version>-win64 the unpacked .zip,
  whose own toolchain file it uses).

Usage: test-snippets.py --prefix DIR --zip64 DIR --version X.Y.Z --work DIR FILE.md...
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MARKER = re.compile(r"^\s*<!--\s*snippet:\s*(.*?)\s*-->\s*$")
FENCE = re.compile(r"^(\s*)```(\w+)\s*$")

# The host program around the CMake and shell snippets: it includes the
# interfaces and the catalog and shows a catalog text.
MAIN = r'''#include <cstdio>
#include "IBaseMgrService.h"
#include "MessageCatalog.h"

static_assert(sizeof(GetBaseMgrServiceFn) == sizeof(void*), "the export's type");

int main() {
    std::printf("snippet host: %s\n", EnglishMessages[81].summary);
    return 0;
}
'''


class Snippet:
    def __init__(self, document, line, kind, system, given, text):
        self.document, self.line, self.kind, self.system, self.given, self.text = (
            document, line, kind, system, given, text)

    def name(self):
        return "%s:%d (%s %s)" % (os.path.relpath(self.document, ROOT), self.line, self.kind, self.system)


def read_snippets(document):
    """The marked snippets, and the unmarked C++ and CMake fences."""
    lines = open(document, encoding="utf-8").read().split("\n")
    snippets, unmarked = [], []
    i = 0
    while i < len(lines):
        fence = FENCE.match(lines[i])
        if not fence:
            i += 1
            continue
        indent, language = fence.group(1), fence.group(2)
        end = i + 1
        while end < len(lines) and lines[end].strip() != "```":
            end += 1
        body = "\n".join(l[len(indent):] if l.startswith(indent) else l for l in lines[i + 1:end]) + "\n"
        marker = MARKER.match(lines[i - 1]) if i > 0 else None
        if marker:
            fields = [f.strip() for f in marker.group(1).split(";")]
            words = fields[0].split()
            given = ""
            for field in fields[1:]:
                if field.startswith("given:"):
                    given = field[len("given:"):].strip()
            if words[0] != language:
                sys.exit("%s:%d: marked %s, fence says %s" % (document, i + 1, words[0], language))
            snippets.append(Snippet(document, i + 1, language, words[1] if len(words) > 1 else "linux", given, body))
        elif language in ("cpp", "cmake"):
            unmarked.append("%s:%d" % (os.path.relpath(document, ROOT), i + 1))
        i = end + 1
    return snippets, unmarked


def split_items(code):
    """Top-level items: statements ending in ';', blocks ending in '}'."""
    items, current = [], ""
    parens = braces = 0
    i = 0
    while i < len(code):
        c = code[i]
        if code.startswith("//", i):
            end = code.find("\n", i)
            end = len(code) if end < 0 else end
            current += code[i:end]
            i = end
            continue
        if code.startswith("/*", i):
            end = code.find("*/", i) + 2
            current += code[i:end]
            i = end
            continue
        if c in "'\"":
            j = i + 1
            while j < len(code) and code[j] != c:
                j += 2 if code[j] == "\\" else 1
            current += code[i:j + 1]
            i = j + 1
            continue
        current += c
        parens += {"(": 1, ")": -1}.get(c, 0)
        braces += {"{": 1, "}": -1}.get(c, 0)
        if parens == 0 and braces == 0 and c in ";}":
            rest = code[i + 1:].lstrip(" ")
            if c == "}" and rest.startswith(";"):
                current += ";"
                i += len(code[i + 1:]) - len(rest) + 1
            items.append(current)
            current = ""
        i += 1
    if current.strip():
        items.append(current)
    return items


def without_comments(text):
    text = re.sub(r"//[^\n]*", "", text)
    return re.sub(r"/\*.*?\*/", "", text, flags=re.S).strip()


def is_definition(item):
    code = without_comments(item)
    first = re.match(r"[A-Za-z_]\w*", code)
    if not first or first.group(0) in ("if", "for", "while", "do", "switch", "return", "else", "auto"):
        return False
    if first.group(0) in ("class", "struct"):
        return True
    parens = 0
    for c in code:
        parens += {"(": 1, ")": -1}.get(c, 0)
        if parens == 0 and c == ";":
            return False
        if parens == 0 and c == "{":
            return "(" in code.split("{", 1)[0]
    return False


def cpp_source(snippet):
    includes, body = [], []
    for line in snippet.text.split("\n"):
        (includes if line.startswith("#include") else body).append(line)
    definitions, statements = [], []
    for item in split_items("\n".join(body)):
        if item.strip().startswith("else") and statements:
            statements[-1] += item
        elif is_definition(item):
            definitions.append(item)
        else:
            statements.append(item)
    return "\n".join(includes + ["", "#line 1 \"%s\"" % snippet.name()] + definitions +
                     ["", "void Snippet(%s) {" % snippet.given] + statements + ["}", ""])


def run(command, cwd, env=None, what=""):
    result = subprocess.run(command, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        print(result.stdout)
        raise RuntimeError("%s failed (%s)" % (what or command[0], result.returncode))
    return result.stdout


def build_cpp(snippet, folder, args, include):
    os.makedirs(folder, exist_ok=True)
    source = os.path.join(folder, "snippet.cpp")
    with open(source, "w", encoding="utf-8") as f:
        f.write(cpp_source(snippet))
    compiler = "c++" if snippet.system == "linux" else "x86_64-w64-mingw32-g++-posix"
    run([compiler, "-std=c++17", "-fsyntax-only", "-Wall", "-Wextra", "-Wno-unused-variable",
         "-Wno-unused-parameter", "-Wno-unused-but-set-variable", "-DBASEMGR_COMPONENT=\"component\"",
         "-I", include, source], folder, what="compiling")


def cmake_project(snippets, folder):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "CMakeLists.txt"), "w", encoding="utf-8") as f:
        f.write("cmake_minimum_required(VERSION 3.16)\nproject(snippets LANGUAGES CXX)\n"
                "set(CMAKE_CXX_STANDARD 17)\n\n")
        for snippet in snippets:
            f.write("# %s\n%s\n" % (snippet.name(), snippet.text))
    with open(os.path.join(folder, "main.cpp"), "w", encoding="utf-8") as f:
        f.write(MAIN)


def check_vendored(snippet):
    with open(os.path.join(ROOT, "tests", "vendoring", "CMakeLists.txt"), encoding="utf-8") as f:
        tested = {line.strip() for line in f}
    missing = [line.strip() for line in snippet.text.split("\n")
               if line.strip() and not line.strip().startswith("#") and line.strip() not in tested]
    if missing:
        raise RuntimeError("not lines of tests/vendoring/CMakeLists.txt: %s" % "; ".join(missing))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--prefix", required=True, help="the package installed with cmake --install")
    parser.add_argument("--zip64", required=True, help="the unpacked x86_64 .zip's top folder")
    parser.add_argument("--version", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("documents", nargs="+")
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    multiarch = subprocess.run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"], stdout=subprocess.PIPE,
                               text=True, check=True).stdout.strip()
    linux_include = os.path.join(args.prefix, "include", "BaseMgrService")
    windows_include = os.path.join(args.zip64, "include", "BaseMgrService")
    env = dict(os.environ, PKG_CONFIG_PATH=os.path.join(args.prefix, "lib", multiarch, "pkgconfig"),
               CMAKE_PREFIX_PATH=args.prefix)
    failures, built = [], 0
    for number, document in enumerate(args.documents):
        snippets, unmarked = read_snippets(document)
        failures += ["%s: a C++ or CMake fence without a snippet marker" % place for place in unmarked]
        project = os.path.join(work, "doc%d" % number)
        project_snippets = [s for s in snippets if s.kind == "cmake" and s.system != "vendored"]
        cmake_project(project_snippets, project)
        for index, snippet in enumerate(snippets):
            try:
                if snippet.kind == "cpp":
                    build_cpp(snippet, os.path.join(work, "doc%d-cpp%d" % (number, index)), args,
                              linux_include if snippet.system == "linux" else windows_include)
                elif snippet.kind == "cmake" and snippet.system == "vendored":
                    check_vendored(snippet)
                elif snippet.kind == "cmake":
                    if snippet is not project_snippets[-1]:
                        continue  # the document's CMake snippets are built together, once
                    build = os.path.join(project, "build")
                    run(["cmake", "-S", project, "-B", build], project, env, "cmake configure")
                    run(["cmake", "--build", build], project, env, "cmake build")
                    # Installed when the snippets install it, and run from another folder.
                    ship = os.path.join(work, "doc%d-shipped" % number)
                    run(["cmake", "--install", build, "--prefix", ship], project, env, "cmake install")
                    program = os.path.join(ship, "myhost")
                    if not os.path.exists(program):
                        program = os.path.join(build, "myhost")
                    out = run([program], work, env, "myhost")
                    if "snippet host: " not in out:
                        raise RuntimeError("myhost printed: " + out)
                elif snippet.system == "linux":
                    shell = os.path.join(work, "doc%d-sh%d" % (number, index))
                    os.makedirs(shell)
                    with open(os.path.join(shell, "main.cpp"), "w", encoding="utf-8") as f:
                        f.write(MAIN)
                    out = run(["bash", "-euo", "pipefail", "-c", snippet.text], shell, env, "the commands")
                    if os.path.exists(os.path.join(shell, "myhost")):
                        run(["./myhost"], shell, env, "myhost")
                else:
                    home = os.path.join(work, "doc%d-home" % number)
                    os.makedirs(os.path.join(home, "sdk"), exist_ok=True)
                    link = os.path.join(home, "sdk", "BaseMgrService-%s-win64" % args.version)
                    if not os.path.exists(link):
                        os.symlink(os.path.abspath(args.zip64), link)
                    shutil.rmtree(os.path.join(project, "build-win"), ignore_errors=True)
                    run(["bash", "-euo", "pipefail", "-c", snippet.text], project,
                        dict(env, HOME=home, CMAKE_PREFIX_PATH=""), "the commands")
                    if not os.path.exists(os.path.join(home, "ship", "myhost", "myhost.exe")):
                        raise RuntimeError("no myhost.exe in $HOME/ship/myhost")
                built += 1
                print("ok   %s" % snippet.name())
            except RuntimeError as error:
                failures.append("%s: %s" % (snippet.name(), error))
                print("FAIL %s: %s" % (snippet.name(), error))
    for failure in failures:
        print("test-snippets: " + failure, file=sys.stderr)
    print("snippets: %d built, %d failed" % (built, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
