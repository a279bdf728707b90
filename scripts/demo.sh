#!/usr/bin/env bash
# Runs qelm's main job on a throwaway copy of examples/demo: sets up, builds
# the module alone, then bumps the minor version. In a terminal the review
# screen opens; without one (CI, a pipe) every change is applied with --yes.
# Afterwards the commit, the tag and the diff are shown.
#
# scripts/demo.sh [COMMAND...]: with a qelm already built given (the native
# command, say, or an emulator and the command), set-up and the build are
# skipped and the demo runs that command.
set -euo pipefail
given=()
for word; do
    [[ $word == */* && -e $word ]] && word=$(realpath "$word")
    given+=("$word")
done
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
say() { printf 'demo: %s\n' "$*"; }

# Only the module, into .venv, from the developer build directory. The build
# runs in the foreground, its whole output going to the log; its progress
# lines are shown as they come, one per compiled file, and the whole output
# only if it fails.
build_module() {
    say "checking the set-up (Debian packages, .venv)"
    scripts/setup.sh

    export CMAKE_BUILD_PARALLEL_LEVEL=${JOBS:-$(nproc)}
    say "building the qelm module (a first build compiles about 50 files)"
    mkdir -p build
    log=build/demo-build.log
    if ! .venv/bin/python -m pip install -v --no-build-isolation --progress-bar off \
            -Cbuild-dir=build/native -Ccmake.build-type=Release -Cbuild.targets=_qelm \
            -Ccmake.define.QELM_TESTS=ON -Ccmake.define.QELM_NATIVE=ON . 2>&1 |
        tee "$log" |
        sed -un 's/^ *\[\([0-9]*\/[0-9]*\)\] Building CXX object .*\/\([^/]*\)\.o$/demo:   [\1] \2/p
                 s/^ *\[\([0-9]*\/[0-9]*\)\] Linking .* \(.*\)$/demo:   [\1] linking \2/p
                 s/^ *\*\*\* Configuring CMake.*/demo:   configuring/p
                 s/^Successfully installed.*/demo:   installed into .venv/p'; then
        say "the build failed; its output (also in $log):" >&2
        grep -v "^WARNING: Location" "$log" | tail -n 40 >&2
        exit 1
    fi
    qelm=("$root/.venv/bin/qelm")
}

if ((${#given[@]})); then
    qelm=("${given[@]}")
    say "using the qelm given, ${qelm[*]} (set-up and build skipped)"
else
    build_module
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r examples/demo/. "$work/"
cd "$work"
say "a copy of examples/demo in $work, as a git repository"
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1 GIT_PAGER=cat
export GIT_AUTHOR_NAME=Demo GIT_AUTHOR_EMAIL=demo@example.com
export GIT_COMMITTER_NAME=Demo GIT_COMMITTER_EMAIL=demo@example.com
git init -q -b main .
git add --all && git commit -qm "Initial demo project"

# Each command is shown before it runs; qelm's as `qelm`, whichever was given.
show() { printf '\n\033[1m$ %s\033[0m\n' "$*"; }
step() { show "$*"; "$@"; }
step_qelm() { show "qelm $*"; "${qelm[@]}" "$@"; }
step_qelm current
step_qelm config
if [[ -t 0 && -t 1 ]]; then
    printf '\nNext, the review screen: ↑/↓ move, space switches a change off or on, Enter applies, q cancels. Press Enter: '
    read -r
    step_qelm bump minor
else
    step_qelm bump --yes minor
fi
if [[ $(git rev-list --count HEAD) == 1 ]]; then
    say "nothing was applied, so there is no commit, tag or diff to show"
    exit 0
fi
step git log --oneline
step git tag -n
step git show --stat --format= HEAD
step git diff --unified=0 HEAD~1 HEAD
step_qelm current
