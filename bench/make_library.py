#!/usr/bin/env python3
"""Writes a realistic music library as JSON Lines for `ZevoTool list build`.

    python3 bench/make_library.py [RECORDS] | build/src/tool/ZevoTool list build OUT.zvd

RECORDS (default 200000) tracks by 4,000 artists, 12 tracks per album, with paths of 60-100
characters below /home/user/Music/<artist>/<album>/. The same seed gives the same library.
"""
import json
import random
import sys

WORDS = ["love", "night", "dream", "fire", "heart", "road", "city", "light", "blue", "river",
         "song", "dance", "rain", "summer", "shadow", "gold", "silver", "moon", "star", "café",
         "ärger", "wind", "ocean", "glass", "the", "of", "northern", "electric", "velvet", "echo"]
GENRES = ["Rock", "Pop", "Jazz", "Blues", "Classical", "Electronic", "Folk", "Hip-Hop", "Metal",
          "Soul", "Reggae", "Country"]
ARTISTS = 4000
PER_ALBUM = 12


def phrase(rng, words):
    return " ".join(rng.choice(WORDS).capitalize() for _ in range(words))


def main():
    records = int(sys.argv[1]) if len(sys.argv) > 1 else 200000
    rng = random.Random(20261214)
    artists = []
    for i in range(ARTISTS):
        name = phrase(rng, rng.randint(1, 3))
        if rng.random() < 0.08:
            name = "The " + name
        artists.append(f"{name} {i}")
    out = sys.stdout
    albums = (records + PER_ALBUM - 1) // PER_ALBUM
    written = 0
    for album_no in range(albums):
        artist = artists[album_no % ARTISTS]
        album = phrase(rng, rng.randint(1, 3))
        if rng.random() < 0.05:
            album += f" [Disc {rng.randint(1, 2)}]"
        year = str(rng.randint(1960, 2026))
        genre = rng.choice(GENRES)
        for track_no in range(1, PER_ALBUM + 1):
            if written == records:
                return
            title = phrase(rng, rng.randint(1, 4))
            path = f"/home/user/Music/{artist}/{album}/{track_no:02d} - {title}"
            target = rng.randint(60, 100) - 4
            if len(path) > target:
                path = path[:target]
            while len(path) < target:
                path += chr(ord("a") + rng.randrange(26))
            path += ".mp3"
            rec = {
                "FileName": path, "Artist": artist, "Album": album, "AlbumArtist": artist,
                "Title": title, "Genre": genre, "Year": year, "TrackNo": str(track_no),
                "BitRate": str(rng.choice([128, 160, 192, 256, 320])),
                "Duration": rng.randint(90, 420), "Rating": rng.randint(0, 7),
                "PlayCounter": rng.randint(0, 50), "FileDate": 46000.5 + album_no / 100.0,
            }
            out.write(json.dumps(rec, ensure_ascii=False))
            out.write("\n")
            written += 1


if __name__ == "__main__":
    main()
