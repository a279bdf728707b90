#!/usr/bin/env bash
# Runs qelm's main job on a throwaway copy of examples/demo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
qelm=$root/.venv/bin/qelm
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/examples/demo/." "$work/"
cd "$work"

export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1
export GIT_AUTHOR_NAME=Demo GIT_AUTHOR_EMAIL=demo@example.com
export GIT_COMMITTER_NAME=Demo GIT_COMMITTER_EMAIL=demo@example.com
git init -q -b main .
git add --all && git commit -qm "Initial demo project"

step() { printf '\n\033[1m$ %s\033[0m\n' "$*"; "$@"; }
step "$qelm" current
step "$qelm" config
step "$qelm" bump --yes minor
step git log --oneline
step git tag -n
step git show --stat --format= HEAD
step git diff --unified=0 HEAD~1 HEAD
step "$qelm" current
