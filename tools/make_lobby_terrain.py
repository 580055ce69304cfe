#!/usr/bin/env python3
"""Writes the terrain of the default map and the alpha textures of the
built-in terrain layers.

    python3 tools/make_lobby_terrain.py [repository folder]

Everything is drawn here from simple shapes, so the files can be made again
at any time; only the Python standard library is needed.
"""

import math
import os
import sys

from png_grey import png_grey, ramp

# The map's terrain.cfg: samples per side, world size and the height of a
# sample of 255.
PAGE_SIZE = 513
WORLD_SIZE = 1024
MAX_HEIGHT = 25

# The surface map of the terrain reads 2048 by 2048 texels of each layer.
ALPHA_SIZE = 2048

# Ground stays well above the water level (2.0) everywhere.
BASE_LEVEL = 40
HILL_RISE = 120
HILL_RADIUS = 260.0


def heightmap_rows():
    """A gentle round hill in the middle of the map."""
    centre = (PAGE_SIZE - 1) / 2.0
    metres_per_sample = WORLD_SIZE / (PAGE_SIZE - 1)
    for r in range(PAGE_SIZE):
        row = bytearray(PAGE_SIZE)
        for c in range(PAGE_SIZE):
            d = math.hypot(c - centre, r - centre) * metres_per_sample
            row[c] = int(round(BASE_LEVEL + HILL_RISE * math.exp(-(d / HILL_RADIUS) ** 2)))
        yield bytes(row)


def shape_rows(distance_of):
    """Rows of a layer whose texel value follows the distance to its shape."""
    for v in range(ALPHA_SIZE):
        row = bytearray(ALPHA_SIZE)
        for u in range(ALPHA_SIZE):
            row[u] = ramp(distance_of(u, v), 24.0)
        yield bytes(row)


def full_rows(value):
    row = bytes([value]) * ALPHA_SIZE
    for _ in range(ALPHA_SIZE):
        yield row


def texel(world):
    return world * ALPHA_SIZE / WORLD_SIZE


def sand_distance(u, v):
    # A sandy patch in the south-west.
    return math.hypot(u - texel(230), v - texel(780)) - texel(110)


def asphalt_distance(u, v):
    # A paved square at the foot of the hill.
    du = abs(u - texel(700)) - texel(60)
    dv = abs(v - texel(300)) - texel(60)
    return max(du, dv)


def road_distance(u, v):
    # A straight road across the map from west to east.
    return abs(v - texel(300)) - texel(6)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    map_folder = os.path.join(root, "media", "packages", "vanilla", "maps", "lobby")
    media = os.path.join(root, "media")
    os.makedirs(map_folder, exist_ok=True)

    with open(os.path.join(map_folder, "terrain.cfg"), "w") as cfg:
        cfg.write("PageSize=%d\nPageWorldX=%d\nMaxHeight=%d\n" % (PAGE_SIZE, WORLD_SIZE, MAX_HEIGHT))
    png_grey(os.path.join(map_folder, "terrain5_heightmap.png"), PAGE_SIZE, PAGE_SIZE, heightmap_rows())

    # Grass covers what the other layers leave to the base layer's dirt.
    png_grey(os.path.join(media, "terrain5_alpha_grass.png"), ALPHA_SIZE, ALPHA_SIZE, full_rows(255))
    png_grey(os.path.join(media, "terrain5_alpha_sand.png"), ALPHA_SIZE, ALPHA_SIZE, shape_rows(sand_distance))
    png_grey(os.path.join(media, "terrain5_alpha_asphalt.png"), ALPHA_SIZE, ALPHA_SIZE,
             shape_rows(asphalt_distance))
    png_grey(os.path.join(media, "terrain5_alpha_road.png"), ALPHA_SIZE, ALPHA_SIZE, shape_rows(road_distance))


if __name__ == "__main__":
    main()
