#!/usr/bin/env bash
# Folder scan rate: "ZevoTool scan" against MPD's database update of the same folder.
#   bench/scan_compare.sh BUILD_DIR CORPUS_DIR [RUNS]
# Make the corpus with bench/make_scan_corpus.sh. MPD runs with a private configuration (null
# output, its own database, socket and log in a temporary folder); it needs Debian's mpd and mpc.
#
# Warm: the same folder again, in page cache (MPD: "mpc rescan --wait", which re-reads every
# file; Zevo: a scan into a new list file). Cold: a fresh copy of the folder for each program
# (and, with ZEVO_BENCH_DROP_CACHES=1, the page cache dropped first). Runs alternate between the two
# programs. Zevo's time includes starting the process; MPD's is the update alone.
set -euo pipefail
build="$(cd "${1:?usage: scan_compare.sh BUILD_DIR CORPUS_DIR [RUNS]}" && pwd)"
corpus="$(cd "${2:?usage: scan_compare.sh BUILD_DIR CORPUS_DIR [RUNS]}" && pwd)"
runs="${3:-3}"
tool="$build/src/tool/ZevoTool"
work="$(mktemp -d /tmp/zevo-scan-bench.XXXXXX)"
mpd_pid=""
cleanup() {
    if [[ -n "$mpd_pid" ]]; then kill "$mpd_pid" 2>/dev/null || true; wait "$mpd_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
files=$(find "$corpus" -type f \( -name '*.mp3' -o -name '*.flac' -o -name '*.ogg' -o -name '*.m4a' \) | wc -l)
echo "corpus: $corpus ($files files)"

# Zevo's own folders for this run only.
mkdir -p "$work/home" "$work/config" "$work/data" "$work/runtime"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"

now() { date +%s.%N; }
rate() { awk -v n="$1" -v a="$2" -v b="$3" 'BEGIN { printf "%.0f", n / (b - a) }'; }
# The fresh copy is what counts as cold; ZEVO_BENCH_DROP_CACHES=1 also empties the page cache
# (as root; it slows everything else running on the machine for a while).
drop_cache() {
    [[ "${ZEVO_BENCH_DROP_CACHES:-0}" == 1 ]] || return 0
    sync; echo 3 > /proc/sys/vm/drop_caches 2>/dev/null && echo " (page cache dropped)" || true
}

start_mpd() { # music folder, database file
    cat > "$work/mpd.conf" <<EOF
music_directory "$1"
db_file "$2"
log_file "$work/mpd.log"
pid_file "$work/mpd.pid"
bind_to_address "$work/mpd.sock"
auto_update "no"
zeroconf_enabled "no"
audio_output {
    type "null"
    name "null"
}
EOF
    rm -f "$work/mpd.sock"
    mpd --no-daemon "$work/mpd.conf" &
    mpd_pid=$!
    for _ in $(seq 100); do [[ -S "$work/mpd.sock" ]] && return; sleep 0.1; done
    echo "mpd did not start; see $work/mpd.log" >&2
    exit 1
}
stop_mpd() { kill "$mpd_pid"; wait "$mpd_pid" 2>/dev/null || true; mpd_pid=""; }
mpc_run() { mpc -q -h "$work/mpd.sock" "$@"; }

zevo_scan() { # folder, list file -> prints files/s
    local a b
    a=$(now); "$tool" scan "$1" --list "$2" > /dev/null; b=$(now)
    rate "$files" "$a" "$b"
}

echo "== warm (files/s)"
start_mpd "$corpus" "$work/mpd-warm.db"
mpc_run update --wait # first fill, not counted
"$tool" scan "$corpus" --list "$work/zevo-first.zvd" > /dev/null # the same for Zevo
for i in $(seq "$runs"); do
    a=$(now); mpc_run rescan --wait; b=$(now)
    m=$(rate "$files" "$a" "$b")
    z=$(zevo_scan "$corpus" "$work/zevo-warm-$i.zvd")
    echo "run $i: mpd $m, zevo $z"
done
stop_mpd

echo "== cold: fresh copy of the folder for each program (files/s)"
for i in $(seq "$runs"); do
    cp -a "$corpus" "$work/copy-mpd-$i"
    cp -a "$corpus" "$work/copy-zevo-$i"
    drop_cache
    start_mpd "$work/copy-mpd-$i" "$work/mpd-cold-$i.db"
    a=$(now); mpc_run update --wait; b=$(now)
    m=$(rate "$files" "$a" "$b")
    stop_mpd
    z=$(zevo_scan "$work/copy-zevo-$i" "$work/zevo-cold-$i.zvd")
    echo "run $i: mpd $m, zevo $z"
    rm -rf "$work/copy-mpd-$i" "$work/copy-zevo-$i"
done
