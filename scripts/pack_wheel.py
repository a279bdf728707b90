#!/usr/bin/env python3
"""Packs a wheel from a cross-built `_qelm` module and the launcher package.

    pack_wheel.py MODULE NAME TAG OUTDIR

MODULE is the built extension, stored in the wheel as NAME (for example
`_qelm.cpython-311-aarch64-linux-gnu.so`); TAG is the wheel's tag, such as
`cp311-cp311-linux_aarch64`. The name, version, summary, licence and required
Python come from pyproject.toml, the long description from README.md, the
package from python/qelm. The same inputs give the same bytes (entries in a
fixed order with a fixed time). Prints the wheel's path.
"""

import base64
import hashlib
import sys
import tomllib
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
# 1980-01-01, the earliest time a zip entry can hold.
ENTRY_TIME = (1980, 1, 1, 0, 0, 0)


def metadata(project):
    lines = [
        "Metadata-Version: 2.1",
        f"Name: {project['name']}",
        f"Version: {project['version']}",
        f"Summary: {project['description']}",
        f"License: {project['license']['text']}",
        f"Requires-Python: {project['requires-python']}",
        "Description-Content-Type: text/markdown",
    ]
    readme = (ROOT / project["readme"]).read_text(encoding="utf-8")
    return "\n".join(lines) + "\n\n" + readme


def wheel_file(tag):
    return f"Wheel-Version: 1.0\nGenerator: qelm pack_wheel.py\nRoot-Is-Purelib: false\nTag: {tag}\n"


def entry_points(project):
    scripts = "".join(f"{name} = {target}\n" for name, target in project["scripts"].items())
    return "[console_scripts]\n" + scripts


def record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def entries(project, module, module_name, tag):
    info = f"{project['name']}-{project['version']}.dist-info"
    files = [(module_name, module.read_bytes(), 0o755)]
    for source in sorted((ROOT / "python" / "qelm").glob("*.py")):
        files.append((f"qelm/{source.name}", source.read_bytes(), 0o644))
    files.append((f"{info}/METADATA", metadata(project).encode(), 0o644))
    files.append((f"{info}/WHEEL", wheel_file(tag).encode(), 0o644))
    files.append((f"{info}/entry_points.txt", entry_points(project).encode(), 0o644))
    record = [record_line(name, data) for name, data, _ in files] + [f"{info}/RECORD,,"]
    files.append((f"{info}/RECORD", ("\n".join(record) + "\n").encode(), 0o644))
    return files


def main(argv):
    if len(argv) != 5:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    module, module_name, tag, outdir = Path(argv[1]), argv[2], argv[3], Path(argv[4])
    project = tomllib.loads((ROOT / "pyproject.toml").read_text(encoding="utf-8"))["project"]
    outdir.mkdir(parents=True, exist_ok=True)
    path = outdir / f"{project['name']}-{project['version']}-{tag}.whl"
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as wheel:
        for name, data, mode in entries(project, module, module_name, tag):
            info = zipfile.ZipInfo(name, ENTRY_TIME)
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(info, data)
    print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
