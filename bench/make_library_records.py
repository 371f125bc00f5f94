#!/usr/bin/env python3
"""Writes JSON Lines records of a large music library for "ZevoTool list build":
    bench/make_library_records.py [COUNT] > records.jsonl
COUNT records (default 200,000) by 4,000 artists, 12 tracks per album, with realistic paths of
60 to 100 characters, tags as a tag read fills them, and a few play counts and ratings."""
import json
import random
import sys

count = int(sys.argv[1]) if len(sys.argv) > 1 else 200000
rng = random.Random(7)
words = ("love night blue fire river dream city light heart road summer stone gold rain shadow "
         "silver wild dance ocean morning star sweet black white time home song wind last").split()
genres = ["Rock", "Pop", "Jazz", "Classical", "Blues", "Electronic", "Folk", "Hip-Hop", "Metal", "Soul"]
formats = [(".mp3", "MP3", "192"), (".flac", "FLAC", "901"), (".ogg", "OGG", "160"), (".m4a", "M4A", "256")]

def phrase(lo, hi):
    return " ".join(rng.choice(words) for _ in range(rng.randint(lo, hi))).title()

artists = []
seen = set()
while len(artists) < 4000:
    name = ("%s %s" % (phrase(1, 3), rng.choice(["Band", "Trio", "Orchestra", "Project", ""]))).strip()
    if name not in seen:
        seen.add(name)
        artists.append(name)
out = sys.stdout
written = 0
album_no = 0
while written < count:
    artist = artists[album_no % len(artists)]
    album = phrase(1, 3)
    year = str(1960 + rng.randint(0, 64))
    genre = rng.choice(genres)
    ext, fmt, bitrate = formats[album_no % len(formats)]
    for track in range(1, 13):
        if written >= count:
            break
        title = phrase(1, 4)
        path = "/home/listener/Music/%s/%s (%s)/%02d - %s%s" % (artist, album, year, track, title, ext)
        if len(path) < 60:
            path = path.replace("/Music/", "/Music/Collection/")
        path = path[:96 - len(ext)] + ext if len(path) > 100 else path
        record = {"FileName": path, "Artist": artist, "Album": album, "AlbumArtist": "", "Title": title,
                  "Genre": genre, "Year": year, "TrackNo": str(track), "BitRate": bitrate, "Format": fmt,
                  "Duration": rng.randint(120, 420), "PlayCounter": rng.choice([0, 0, 0, 1, 2, 5]),
                  "Rating": rng.choice([0, 0, 0, 0, 3, 4]), "FileDate": 45000.5 + album_no, "State": 0}
        out.write(json.dumps(record, ensure_ascii=False) + "\n")
        written += 1
    album_no += 1
