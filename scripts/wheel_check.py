#!/usr/bin/env python3
"""Checks a wheel of qelm against the platform tag it is meant to carry.

    wheel_check.py WHEEL PLATFORM    e.g. manylinux_2_17_aarch64, musllinux_1_2_x86_64

The wheel must hold the launcher package and a RECORD whose hashes match, a
WHEEL file naming the tag of its file name, and one extension module that
exports PyInit__qelm alone, needs only the C library of its platform (the C++
runtime is linked in) and, for manylinux, asks for no glibc symbol version
newer than the tag allows (`objdump -T`). On success prints the minimum C
library: "glibc 2.17" for the newest GLIBC_ version asked for, or "musl"; otherwise each fault on a line of its own
on standard error, and exit status 1.
"""

import base64
import hashlib
import re
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

# What a module may need at run time, by C library: the libraries the
# manylinux and musllinux policies count as part of the system.
ALLOWED = {
    "manylinux": {"libc.so.6", "libm.so.6", "libpthread.so.0", "libdl.so.2", "librt.so.1",
                  "ld-linux-x86-64.so.2", "ld-linux-aarch64.so.1"},
    # musl by the name Alpine gives it (auditwheel knows a musl module by it)
    "musllinux": {"libc.musl-x86_64.so.1", "libc.musl-aarch64.so.1"},
}
EXPORTS = ["PyInit__qelm"]
LAUNCHER = ["qelm/__init__.py", "qelm/__main__.py"]


def parse_platform(platform):
    """("manylinux", (2, 17), "aarch64") from "manylinux_2_17_aarch64"."""
    match = re.fullmatch(r"(manylinux|musllinux)_(\d+)_(\d+)_(x86_64|aarch64)", platform)
    if not match:
        raise ValueError(f"not a platform tag this check knows: {platform}")
    family, major, minor, arch = match.groups()
    return family, (int(major), int(minor)), arch


def run(*argv):
    return subprocess.run(argv, capture_output=True, text=True, check=True).stdout


def dynamic_symbols(path):
    """(defined, versions): the names the object exports, and the glibc
    versions its undefined symbols ask for, as tuples."""
    defined, versions = [], set()
    for line in run("objdump", "-T", path).splitlines():
        fields = line.split()
        if len(fields) < 4 or not re.fullmatch(r"[0-9a-f]{8,16}", fields[0]):
            continue
        versions.update(re.findall(r"GLIBC_([0-9.]+)", line))
        if "*UND*" not in line and " g " in f" {line} " and "*ABS*" not in line:
            defined.append(fields[-1])
    return sorted(defined), sorted(tuple(int(n) for n in v.split(".")) for v in versions)


def needed(path):
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", run("readelf", "-d", path))


def record_faults(wheel):
    """Each file the RECORD names must be there with its hash and size, and
    nothing else may be in the wheel."""
    faults = []
    names = {name for name in wheel.namelist() if not name.endswith("/")}  # (folders)
    record = next((n for n in names if n.endswith(".dist-info/RECORD")), None)
    if record is None:
        return ["no RECORD"]
    listed = set()
    for line in wheel.read(record).decode().splitlines():
        name, digest, size = line.rsplit(",", 2)
        listed.add(name)
        if name == record:
            continue
        data = wheel.read(name) if name in names else None
        expected = "sha256=" + base64.urlsafe_b64encode(
            hashlib.sha256(data or b"").digest()).rstrip(b"=").decode()
        if data is None or digest != expected or size != str(len(data)):
            faults.append(f"RECORD does not match {name}")
    faults += [f"not in RECORD: {name}" for name in sorted(names - listed)]
    return faults


def module_faults(path, family, version, arch):
    """(faults, minimum C library) of the extension module at PATH."""
    faults = []
    exports, versions = dynamic_symbols(path)
    if exports != EXPORTS:
        faults.append(f"exports {' '.join(exports) or 'nothing'}, not {' '.join(EXPORTS)}")
    libraries = needed(path)
    for library in libraries:
        if library not in ALLOWED[family]:
            faults.append(f"needs {library}")
    if family == "manylinux" and versions and versions[-1] > version:
        newest = ".".join(map(str, versions[-1]))
        faults.append(f"asks for GLIBC_{newest}, newer than {version[0]}.{version[1]}")
    if family == "musllinux" and versions:
        faults.append("asks for glibc symbol versions")
    machine = run("readelf", "-h", path)
    expected = {"x86_64": "X86-64", "aarch64": "AArch64"}[arch]
    if expected not in machine:
        faults.append(f"not built for {arch}")
    if family == "musllinux":
        return faults, "musl"
    return faults, "glibc " + ".".join(map(str, versions[-1])) if versions else "glibc"


def check(wheel_path, platform):
    """(faults, minimum C library) of the wheel at WHEEL_PATH."""
    family, version, arch = parse_platform(platform)
    faults = []
    tag = Path(wheel_path).name[:-len(".whl")].split("-", 2)[2]
    if platform not in tag.split("-")[-1].split("."):
        faults.append(f"file name's tag {tag} does not name {platform}")
    with zipfile.ZipFile(wheel_path) as wheel, tempfile.TemporaryDirectory() as scratch:
        names = wheel.namelist()
        faults += record_faults(wheel)
        faults += [f"no {name}" for name in LAUNCHER if name not in names]
        info = next(n for n in names if n.endswith(".dist-info/WHEEL"))
        tags = re.findall(r"^Tag: (.*)$", wheel.read(info).decode(), re.M)
        if sorted(tags) != sorted(expand(tag)):
            faults.append(f"WHEEL names {', '.join(tags)}, not {tag}")
        modules = [n for n in names if re.fullmatch(r"_qelm(\.[^/]*)?\.so", n)]
        if len(modules) != 1:
            return faults + [f"{len(modules)} extension modules"], None
        module, library = module_faults(wheel.extract(modules[0], scratch), family, version, arch)
    return faults + module, library


def expand(tag):
    """cp311-cp311-manylinux_2_17_x86_64.manylinux2014_x86_64 names two tags."""
    python, abi, platforms = tag.split("-")
    return [f"{python}-{abi}-{p}" for p in platforms.split(".")]


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    faults, library = check(argv[1], argv[2])
    for fault in faults:
        print(f"{Path(argv[1]).name}: {fault}", file=sys.stderr)
    if faults:
        return 1
    print(library)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
