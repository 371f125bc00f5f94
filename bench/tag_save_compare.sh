#!/usr/bin/env bash
# Saving a changed title into N MP3 files of about 5 MB whose tag has room: Zevo against Debian's
# mid3v2 (python3-mutagen), on the same files in the same session.
#
#   bench/tag_save_compare.sh BUILD_DIR [N=1000]
#
# BUILD_DIR: a Release build configured with -DZEVO_BUILD_BENCH=ON (targets tag_save_bench and
# ZevoTool built). The files live in a temporary folder (about N x 5 MB) that is removed at the end.
# Rounds, each after `sync`:
#   batch:    one process saves all N files (Zevo: tag_save_bench, as the tag-save task does;
#             mid3v2: one call with all files), alternating Zevo, mid3v2, Zevo, mid3v2;
#   per file: one process per file (ZevoTool tags write FILE --title T; mid3v2 -t T FILE).
# Bytes written are the bytes passed to write(2) (wchar of /proc/PID/io), per file.
set -euo pipefail
build="$(cd "${1:?usage: $0 BUILD_DIR [N]}" && pwd)"
n="${2:-1000}"
bench="$build/bench/tag_save_bench"
tool="$build/src/tool/ZevoTool"
work="$(mktemp -d /tmp/zevo-tagbench.XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config" "$work/data" "$work/runtime" "$work/files"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"
export QT_QPA_PLATFORM=offscreen

# About 5 MB of MP3 (310 s at 128 kbit/s), tagged by Zevo (so the tag has Zevo's padding).
ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:duration=310:sample_rate=44100" -ac 2 -b:a 128k \
    -id3v2_version 0 -write_xing 0 "$work/base.mp3"
"$tool" tags write "$work/base.mp3" --title "Base title" --artist "Some Artist" --album "Some Album" \
    --track 1 --year 2024 --genre Rock --comment "Benchmark file" >/dev/null
for i in $(seq -w 1 "$n"); do cp "$work/base.mp3" "$work/files/song$i.mp3"; done
ls "$work"/files/*.mp3 > "$work/list.txt"
size=$(stat -c %s "$work/base.mp3")
echo "files: $n x $size bytes; $(nproc) cores; mutagen $(python3 -c 'import mutagen;print(mutagen.version_string)' 2>/dev/null || dpkg-query -W -f='${Version}' python3-mutagen)"

now() { date +%s%N; }
report() { # name start end wchar
    awk -v name="$1" -v s="$2" -v e="$3" -v w="$4" -v n="$n" \
        'BEGIN { printf "%-26s %8.2f s  %9.0f bytes written per file\n", name, (e - s) / 1e9, w / n }'
}
wchar_of() { bash -c '"$@" >/dev/null; awk "/^wchar/ {print \$2}" /proc/$$/io' _ "$@"; }

for round in 1 2; do
    sync
    s=$(now); out=$("$bench" "Zevo title $round" "$work/list.txt"); e=$(now)
    report "batch Zevo ($round)" "$s" "$e" "$(sed -n 's/.*bytes_written \([0-9]*\).*/\1/p' <<<"$out")"
    sync
    s=$(now); w=$(wchar_of xargs -a "$work/list.txt" -d '\n' mid3v2 -t "Mutagen title $round"); e=$(now)
    report "batch mid3v2 ($round)" "$s" "$e" "$w"
done

# One process per file. ZevoTool prints the record as JSON (about 450 bytes, counted as written).
sync
s=$(now); w=$(wchar_of xargs -a "$work/list.txt" -d '\n' -I{} "$tool" tags write {} --title "Zevo per file"); e=$(now)
report "per file ZevoTool" "$s" "$e" "$w"
sync
s=$(now); w=$(wchar_of xargs -a "$work/list.txt" -d '\n' -I{} mid3v2 -t "Mutagen per file" {}); e=$(now)
report "per file mid3v2" "$s" "$e" "$w"

# Every file still holds its audio: the bytes behind the tag equal the original's.
base_tag=$(python3 - "$work/base.mp3" <<'PY'
import sys
d = open(sys.argv[1], 'rb').read(10)
print(10 + ((d[6] << 21) | (d[7] << 14) | (d[8] << 7) | d[9]))
PY
)
check=$(python3 - "$work/base.mp3" "$base_tag" "$work/list.txt" <<'PY'
import sys
base = open(sys.argv[1], 'rb').read()[int(sys.argv[2]):]
bad = 0
for path in open(sys.argv[3]).read().split():
    data = open(path, 'rb').read()
    size = 10 + ((data[6] << 21) | (data[7] << 14) | (data[8] << 7) | data[9])
    bad += data[size:] != base
print(bad)
PY
)
echo "files whose audio differs from the original: $check"
