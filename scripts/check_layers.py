#!/usr/bin/env python3
"""Checks the libraries' order: nothing includes upward, nothing is declared in vain.

Each folder of src/ is one library, and CMakeLists.txt lists what each library
uses (`qelm_subject(name DEPS ... PRIVATE_DEPS ...)`). A file may include
headers of its own folder and of the folders its library reaches through
those lists; the two shells (python, native) sit on top of cli. A library
that lists another must include at least one of its headers: a dependency no
include uses only hides the real order. README's sketch of the folders (the
text block after "<!-- layers -->") must be the include graph with every
edge that a longer path already implies left out. Exit status 1 with one line
per problem, else 0; with --sketch, print the sketch as README should hold it. The checkout is the one holding this script, or the
directory given as the one argument.
"""
import pathlib
import re
import sys

SHELLS = {"python": ["cli"], "native": ["cli"]}
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]+"(\w+)/([^"]+)"', re.M)
SOURCE_SUFFIXES = {".cpp", ".hpp", ".c", ".h"}


def library_deps(cmake_text):
    deps = {}
    for name, args in re.findall(r"qelm_subject\((\w+)([^)]*)\)", cmake_text):
        if name == "name":  # the function's own definition
            continue
        deps[name] = re.findall(r"\bqelm_(\w+)", args)
    return deps


def reachable(folder, deps):
    seen, todo = set(), [folder]
    while todo:
        for dep in deps.get(todo.pop(), []):
            if dep not in seen:
                seen.add(dep)
                todo.append(dep)
    return seen


def sources(src):
    return [p for p in sorted(src.rglob("*")) if p.suffix in SOURCE_SUFFIXES]


def offending_includes(root, src, deps):
    for path in sources(src):
        folder = path.relative_to(src).parts[0]
        allowed = reachable(folder, deps) | {folder}
        text = path.read_text(encoding="utf-8")
        for match in INCLUDE.finditer(text):
            if match.group(1) not in allowed:
                line = text.count("\n", 0, match.start()) + 1
                yield (f"{path.relative_to(root)}:{line}: includes "
                       f"{match.group(1)}/{match.group(2)}, above {folder}")


def included_folders(src):
    used = {}
    for path in sources(src):
        folder = path.relative_to(src).parts[0]
        text = path.read_text(encoding="utf-8")
        used.setdefault(folder, set()).update(m.group(1) for m in INCLUDE.finditer(text))
    return used


def unused_deps(src, declared):
    used = included_folders(src)
    for name, deps in declared.items():
        for dep in deps:
            if dep in declared and dep not in used.get(name, set()):
                yield (f"CMakeLists.txt: qelm_{name} lists qelm_{dep}, "
                       f"but no file of src/{name} includes a header of src/{dep}")


def include_graph(src):
    used = included_folders(src)
    return {name: sorted(dep for dep in deps if dep != name and dep in used)
            for name, deps in used.items()}


def sketch(graph):
    """One line per folder that includes another, top folders first: its
    direct uses, less those reached through another of them."""
    memo = {}

    def depth(name):
        if name not in memo:
            memo[name] = 1 + max((depth(d) for d in graph.get(name, [])), default=0)
        return memo[name]
    lines = []
    for name in sorted(graph, key=lambda n: (-depth(n), n)):
        direct = [d for d in graph[name]
                  if not any(d in reachable(o, graph) for o in graph[name] if o != d)]
        if direct:
            lines.append(f"{name} → {', '.join(sorted(direct, key=lambda n: (-depth(n), n)))}")
    return "\n".join(lines) + "\n"


def readme_sketch(readme):
    marker = readme.find("<!-- layers -->")
    if marker < 0:
        return None
    start = readme.find("```text\n", marker) + len("```text\n")
    return readme[start:readme.find("```", start)]


def stale_sketch(root, graph):
    readme = root / "README.md"
    if not readme.exists():
        return
    held = readme_sketch(readme.read_text(encoding="utf-8"))
    if held is not None and held != sketch(graph):
        yield "README.md: the sketch after <!-- layers --> is not the include graph (--sketch prints it)"


def main(argv):
    args = [a for a in argv[1:] if a != "--sketch"]
    root = pathlib.Path(args[0]) if args else pathlib.Path(__file__).resolve().parent.parent
    src = root / "src"
    if "--sketch" in argv:
        print(sketch(include_graph(src)), end="")
        return 0
    declared = library_deps((root / "CMakeLists.txt").read_text(encoding="utf-8"))
    problems = list(offending_includes(root, src, declared | SHELLS))
    problems += unused_deps(src, declared | SHELLS)
    problems += stale_sketch(root, include_graph(src))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
