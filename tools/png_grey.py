"""The greyscale PNG writer and alpha ramp of the content generators (standard library only)."""

import struct
import zlib


def png_grey(path, width, height, rows):
    """Writes an 8-bit greyscale PNG; rows yields one bytes object per row."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    compressor = zlib.compressobj(9)
    packed = []
    count = 0
    for row in rows:
        assert len(row) == width
        packed.append(compressor.compress(b"\x00" + row))
        count += 1
    assert count == height
    packed.append(compressor.flush())
    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", header))
        out.write(chunk(b"IDAT", b"".join(packed)))
        out.write(chunk(b"IEND", b""))


def ramp(distance, edge):
    """255 inside a shape, falling to 0 over `edge` (same unit as distance) outside it."""
    if distance <= 0.0:
        return 255
    if distance >= edge:
        return 0
    return int(round(255 * (1.0 - distance / edge)))
