#!/usr/bin/env python3
"""Checks that no source includes a header from a folder above its own.

Each folder of src/ is one library, and CMakeLists.txt lists what each library
uses (`qelm_subject(name DEPS ... PRIVATE_DEPS ...)`). A file may include
headers of its own folder and of the folders its library reaches through
those lists; the two shells (python, native) sit on top of lib. Exit status 1
with one line per offending include, else 0.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SHELLS = {"python": ["lib"], "native": ["lib"]}


def library_deps(cmake_text):
    deps = {}
    for name, args in re.findall(r"qelm_subject\((\w+)([^)]*)\)", cmake_text):
        if name == "name":  # the function's own definition
            continue
        deps[name] = re.findall(r"\bqelm_(\w+)", args)
    deps.update(SHELLS)
    return deps


def reachable(folder, deps):
    seen, todo = set(), [folder]
    while todo:
        for dep in deps.get(todo.pop(), []):
            if dep not in seen:
                seen.add(dep)
                todo.append(dep)
    return seen


def offending_includes(src, deps):
    include = re.compile(r'^\s*#\s*include\s+"(\w+)/([^"]+)"', re.M)
    for path in sorted(src.rglob("*")):
        if path.suffix not in {".cpp", ".hpp", ".c", ".h"}:
            continue
        folder = path.relative_to(src).parts[0]
        allowed = reachable(folder, deps) | {folder}
        text = path.read_text(encoding="utf-8")
        for match in include.finditer(text):
            if match.group(1) not in allowed:
                line = text.count("\n", 0, match.start()) + 1
                yield f"{path.relative_to(ROOT)}:{line}: includes {match.group(1)}/{match.group(2)}, above {folder}"


def main():
    deps = library_deps((ROOT / "CMakeLists.txt").read_text(encoding="utf-8"))
    problems = list(offending_includes(ROOT / "src", deps))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
