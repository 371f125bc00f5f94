#!/usr/bin/env bash
# Makes a corpus of tagged music files for the folder-scan benchmark:
#   bench/make_scan_corpus.sh OUT_DIR [COUNT]
# COUNT files (default 2000) in Artist/Album/NN - Title.ext folders, 12 tracks per album, mixed
# MP3 (lame), FLAC, Ogg Vorbis and M4A/AAC (ffmpeg), each with its own tags (python3-mutagen) and a
# cover picture on every fifth file. Each format is encoded once from a 12 s tone and copied, so
# the corpus takes seconds to make; the tags differ per file.
set -euo pipefail
out="${1:?usage: make_scan_corpus.sh OUT_DIR [COUNT]}"
count="${2:-2000}"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=12:sample_rate=44100" -ac 2 -y "$work/tone.wav"
lame --quiet -b 128 "$work/tone.wav" "$work/base.mp3"
ffmpeg -v error -i "$work/tone.wav" -c:a flac -y "$work/base.flac"
ffmpeg -v error -i "$work/tone.wav" -c:a libvorbis -q:a 4 -y "$work/base.ogg"
ffmpeg -v error -i "$work/tone.wav" -c:a aac -b:a 128k -y "$work/base.m4a"
ffmpeg -v error -f lavfi -i "testsrc=size=300x300:rate=1" -frames:v 1 -y "$work/cover.jpg"

/usr/bin/python3 - "$work" "$out" "$count" <<'EOF'
import base64, os, shutil, sys
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TRCK, TDRC, TCON, APIC
from mutagen.flac import FLAC, Picture
from mutagen.oggvorbis import OggVorbis
from mutagen.mp4 import MP4, MP4Cover

work, out, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
cover = open(os.path.join(work, "cover.jpg"), "rb").read()
genres = ["Rock", "Jazz", "Pop", "Classical", "Blues", "Electronic"]
formats = ["mp3", "flac", "ogg", "m4a"]

def picture():
    p = Picture()
    p.type, p.mime, p.data = 3, "image/jpeg", cover
    return p

for i in range(count):
    album_no, track = divmod(i, 12)
    artist = "Artist %03d" % (album_no // 3)
    album = "Album %04d" % album_no
    title = "Song %d of album %d" % (track + 1, album_no)
    ext = formats[i % len(formats)]
    folder = os.path.join(out, artist, album)
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "%02d - %s.%s" % (track + 1, title, ext))
    shutil.copyfile(os.path.join(work, "base." + ext), path)
    with_cover = i % 5 == 0
    genre = genres[album_no % len(genres)]
    year = str(1960 + album_no % 60)
    if ext == "mp3":
        tag = ID3()
        tag.add(TIT2(encoding=3, text=title)); tag.add(TPE1(encoding=3, text=artist))
        tag.add(TALB(encoding=3, text=album)); tag.add(TRCK(encoding=3, text=str(track + 1)))
        tag.add(TDRC(encoding=3, text=year)); tag.add(TCON(encoding=3, text=genre))
        if with_cover:
            tag.add(APIC(encoding=3, mime="image/jpeg", type=3, desc="", data=cover))
        tag.save(path, v2_version=3)
    elif ext == "flac":
        f = FLAC(path)
        f.update({"title": title, "artist": artist, "album": album, "tracknumber": str(track + 1),
                  "date": year, "genre": genre})
        if with_cover:
            f.add_picture(picture())
        f.save()
    elif ext == "ogg":
        f = OggVorbis(path)
        f.update({"title": title, "artist": artist, "album": album, "tracknumber": str(track + 1),
                  "date": year, "genre": genre})
        if with_cover:
            f["metadata_block_picture"] = [base64.b64encode(picture().write()).decode("ascii")]
        f.save()
    else:
        f = MP4(path)
        f.update({"\xa9nam": title, "\xa9ART": artist, "\xa9alb": album, "trkn": [(track + 1, 12)],
                  "\xa9day": year, "\xa9gen": genre})
        if with_cover:
            f["covr"] = [MP4Cover(cover, imageformat=MP4Cover.FORMAT_JPEG)]
        f.save()
print("made %d files in %s" % (count, out))
EOF
