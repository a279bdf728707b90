# Sourced by the scripts that fetch from Debian's archive without touching the
# machine's own apt state (arm64_python.sh, musl_python.sh).
#
#   scratch_apt WORK TYPE [KEY=VALUE] [APT-OPTION...]
#
# makes an apt state of its own in WORK/apt whose sources are the archive the
# machine uses, as lines of TYPE ("deb" or "deb-src", with KEY=VALUE added to
# their options, e.g. arch=arm64) for the machine's release, then the
# archive's stable, testing and unstable ones; sets `suites` to those releases
# in that order and `apt_options` to the options that use the state (with the
# APT-OPTIONs given); the package lists are fetched again only when the
# sources changed.
scratch_apt() {
    local work=$1 type=$2 option=${3:-} uri suite s
    shift $(($# < 3 ? $# : 3))
    uri=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
    suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
    suites=("$suite" stable testing unstable)
    mkdir -p "$work/apt/state/lists/partial" "$work/apt/cache/archives/partial"
    touch "$work/apt/status"
    for s in "${suites[@]}"; do
        echo "$type [${option:+$option }signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] ${uri:-http://deb.debian.org/debian} $s main"
    done >"$work/sources.list"
    apt_options=(-o "Dir::State=$work/apt/state" -o "Dir::State::status=$work/apt/status"
                 -o "Dir::Cache=$work/apt/cache" -o "Dir::Etc::SourceList=$work/sources.list"
                 -o "Dir::Etc::SourceParts=/dev/null" "$@")
    if ! cmp -s "$work/sources.list" "$work/apt/.updated"; then
        apt-get -qq "${apt_options[@]}" update >/dev/null
        cp "$work/sources.list" "$work/apt/.updated"
    fi
}
