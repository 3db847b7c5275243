#!/usr/bin/env python3
"""Writes the small shipped movies and the empty style archive under res/.

The browser viewer does the work of the book player; these files only have to be valid
so that the SWF header routines, the stage-size rewrite and the containers work on them:
an uncompressed movie with a stage, a frame rate, one frame and the End tag.
Run from anywhere; the files are committed, so this is only needed to change them.
"""
import struct
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent / "res"


def bit_length(value):
    return value.bit_length()


def rect(xmin, xmax, ymin, ymax):
    """A bit-packed SWF rectangle in twips, padded to a whole byte."""
    coords = (xmin, xmax, ymin, ymax)
    largest = max(abs(c) for c in coords)
    nbits = bit_length(largest) + 1 if largest else 0
    bits = format(nbits, "05b")
    for c in coords:
        bits += format(c & ((1 << nbits) - 1), "0%db" % nbits) if nbits else ""
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def tag(code, body=b""):
    assert len(body) < 0x3F
    return struct.pack("<H", (code << 6) | len(body)) + body


def movie(width, height, version=10, rate=24):
    body = rect(0, width * 20, 0, height * 20)
    body += struct.pack("<HH", rate << 8, 1)          # 8.8 fixed frame rate, one frame
    body += tag(69, struct.pack("<I", 0))             # FileAttributes: no flags
    body += tag(9, b"\xff\xff\xff")                   # SetBackgroundColor: white
    body += tag(1)                                    # ShowFrame
    body += tag(0)                                    # End
    return b"FWS" + bytes([version]) + struct.pack("<I", 8 + len(body)) + body


def empty_zip():
    """An archive without entries: only the end-of-central-directory record."""
    return struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0, 0, 0, 0, 0)


FILES = {
    "files/book.swf": movie(800, 600),
    "files/js/expressInstall.swf": movie(215, 138),
    "other/framework.swf": movie(800, 600),
    "other/PageEditor.swf": movie(600, 800),
    "other/style.swf": empty_zip(),
}


def main():
    for name, data in FILES.items():
        path = ROOT / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        print("%s: %d bytes" % (path.relative_to(ROOT.parent), len(data)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
