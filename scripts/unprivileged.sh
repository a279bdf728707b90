#!/usr/bin/env bash
# The unit or the end-to-end suite once more as an unprivileged user (nobody,
# 65534), so that a rule root's powers would hide (root reads a file whatever
# its mode says) is held as users meet it. Started as root by
# `make unit-unprivileged` and `make e2e-unprivileged`; as any other user the
# runs of `make unit` and `make e2e` already are the unprivileged ones.
#
# The user reads the build tree and .venv and writes only a private temporary
# directory. Where something the run needs (the checkout, .venv's interpreter,
# the build's ctest) sits where that user cannot go (pyenv under /root), the run gets a
# mount namespace of its own in which the closed directory is an empty tmpfs
# holding only those programs' trees: nothing else of root's is opened and
# nothing on the machine changes.
set -euo pipefail
cd "$(dirname "$0")/.."

suite=${1:?usage: scripts/unprivileged.sh unit|e2e}
uid=65534
native=$PWD/build/native

if (($(id -u) != 0)); then
    echo "unprivileged $suite: skipped: already running as uid $(id -u), so the run above was unprivileged"
    exit 0
fi
as_user=(setpriv --reuid=$uid --regid=$uid --clear-groups --)

# What the user must read, made readable where a umask closed it.
if [[ -n $(find "$native" .venv ! -perm -o+r -print -quit) ]]; then
    chmod -R o+rX "$native" .venv
fi

scratch=$(mktemp -d /tmp/qelm-unprivileged.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
install -d -o $uid -g $uid "$scratch/tmp" "$scratch/ctest"

# The directory nearest / on the way to `path` that the user cannot enter.
closed_ancestor() {
    local walked="" part parts
    IFS=/ read -ra parts <<<"${1#/}"
    for part in "${parts[@]}"; do
        walked+="/$part"
        if ! "${as_user[@]}" test -x "$walked"; then
            echo "$walked"
            return
        fi
    done
}

# The checkout itself (a clone under /root, say), .venv's interpreter, and for
# the unit tests the build's ctest.
needed=("$PWD" "$(.venv/bin/python -c 'import os, sys; print(os.path.realpath(sys.base_prefix))')")
run_env=(PATH=/usr/local/bin:/usr/bin:/bin HOME=/nonexistent LANG=C.UTF-8 TMPDIR="$scratch/tmp"
         PYTHONDONTWRITEBYTECODE=1 QELM_NATIVE="$native/qelm")
case $suite in
    unit)
        # The ctest that made the build; the test lists are found as root. It
        # runs from a directory of the user's that points at the build tree,
        # so its log goes there.
        ctest=$(sed -n 's/^CMAKE_CTEST_COMMAND:INTERNAL=//p' "$native/CMakeCache.txt")
        needed+=("$(realpath "$(dirname "$ctest")/..")")
        (cd "$native" && "$ctest" -N >/dev/null)
        echo "subdirs(\"$native\")" >"$scratch/ctest/CTestTestfile.cmake"
        run=(sh -c "cd '$scratch/ctest' && exec '$ctest' --output-on-failure -j $(nproc)")
        ;;
    e2e)
        run=("$PWD/.venv/bin/python" -m pytest -q -rs -p no:cacheprovider
             --basetemp="$scratch/tmp/pytest" tests/e2e)
        ;;
    *)
        echo "usage: scripts/unprivileged.sh unit|e2e" >&2
        exit 2
        ;;
esac

# For each needed tree under a closed directory: the tree, then the closed
# directory, as the arguments of the namespace's set-up below.
mounts=() shown=()
for tree in "${needed[@]}"; do
    closed=$(closed_ancestor "$tree")
    [[ -n $closed ]] && mounts+=("$tree" "$closed") && shown+=("$tree")
done

command=(env -i "${run_env[@]}" "${as_user[@]}" "${run[@]}")
echo "unprivileged $suite: as uid $uid${shown[*]:+; of closed directories it sees only ${shown[*]}}"
status=0
if ((${#mounts[@]} == 0)); then
    "${command[@]}" || status=$?
else
    # Stage each tree, cover each closed directory with an empty tmpfs, then
    # put the staged trees back at their own paths.
    unshare --mount --propagation private -- bash -euc '
        stage=$1 count=$2
        shift 2
        mounts=("${@:1:count}")
        shift "$count"
        for ((i = 0; i < count; i += 2)); do
            mkdir "$stage/$i"
            mount --bind "${mounts[i]}" "$stage/$i"
        done
        declare -A covered=()
        for ((i = 1; i < count; i += 2)); do
            [[ -n ${covered[${mounts[i]}]:-} ]] && continue
            covered[${mounts[i]}]=1
            mount -t tmpfs -o mode=0755 qelm-unprivileged "${mounts[i]}"
        done
        for ((i = 0; i < count; i += 2)); do
            mkdir -p "${mounts[i]}"
            mount --bind "$stage/$i" "${mounts[i]}"
        done
        exec "$@"' unprivileged "$scratch" "${#mounts[@]}" "${mounts[@]}" "${command[@]}" || status=$?
fi
if [[ $suite == unit ]]; then
    python3 scripts/skip_reasons.py "$scratch/ctest/Testing/Temporary/LastTest.log" || status=1
fi
exit $status
