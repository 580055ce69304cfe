#!/usr/bin/env python3
"""Writes the large demo map "valley": a river valley with thirty-two bases,
twelve on the north bank, sixteen on the south bank and four contested ones
at the river, joined by roads that cross the river on one bridge.

    python3 tools/make_valley_map.py [repository folder]

Writes terrain.cfg, terrain5_heightmap.png and objects.svg into
media/packages/vanilla/maps/valley/ and the alpha textures of the map's
terrain layers into media/ (the layers' plain textures are those of the
crossing map). Everything is drawn from simple shapes and a fixed sequence of
pseudo-random numbers and written in a fixed order, so a rerun remakes the
files byte for byte; only the Python standard library is needed.
map_config.xml, init_match.xml, misc_text.xml and all_static_objects.xml
beside them are written by hand.

With the server's default match settings (13 soldiers per base) the two
sides start with 14 and 18 bases, and their capacities add up to 400.

Coordinates below are world units (x east, z south); the drawing uses two
SVG units per world unit.
"""

import math
import sys

from demo_map import Drawing, heightmap_rows, map_root, polyline, write_map
from png_grey import ramp

MAP_NAME = "valley"

# terrain.cfg: samples per side, world size and the height of a sample of 255.
PAGE_SIZE = 513
WORLD_SIZE = 2048
MAX_HEIGHT = 40
ALPHA_SIZE = 2048

# Heights as samples: the valley floor at 5.0, the river bed at 0.3 (the
# water stands at 2.0), ridges along the north and south edges and a few
# low hills between the bases.
GROUND = 32
BED = 2
RIVER_Z = 900.0
RIVER_SWING = 36.0
RIVER_HALF_WIDTH = 30.0
BED_HALF_WIDTH = 20.0
RIDGE_RISE = 110
RIDGE_WIDTH = 70.0
HILLS = ((512.0, 510.0, 40, 60.0), (1536.0, 270.0, 50, 70.0), (512.0, 1530.0, 45, 65.0),
         (1536.0, 1290.0, 35, 55.0), (1536.0, 1770.0, 50, 70.0))

ROAD_HALF_WIDTH = 4.0
BRIDGE_X = 1024.0
BRIDGE_NORTH = 858.0
BRIDGE_SOUTH = 942.0

COLUMNS = (256.0, 768.0, 1280.0, 1792.0)
NORTH_ROWS = (150.0, 390.0, 630.0)
SOUTH_ROWS = (1170.0, 1410.0, 1650.0, 1890.0)
ROAD_WEST = 128.0
ROAD_EAST = 1920.0

BASE_SIZE = (140, 120)


def river_z(x):
    return RIVER_Z + RIVER_SWING * math.sin(2.0 * math.pi * x / WORLD_SIZE)


class Base:
    """One base and the side its front faces: +1 south (the north bank's
    bases), -1 north; its yard is laid out in that frame."""

    def __init__(self, name, centre, faction, facing):
        self.name = name
        self.key = name.lower().replace(" ", "_")
        self.centre = centre
        self.faction = faction
        self.facing = facing

    def at(self, dx, dz):
        return (self.centre[0] + dx, self.centre[1] + self.facing * dz)


NORTH_NAMES = (("Pine Ridge", "Quarry", "Radio Hill", "Eastwood"),
               ("Farmstead", "Depot", "Chapel", "Sawmill"),
               ("Orchard", "Crossroads", "Brickworks", "Pumping Station"))
SOUTH_NAMES = (("Vineyard", "Granary", "Market Square", "Tannery"),
               ("Schoolhouse", "Water Tower", "Railyard", "Dairy"),
               ("Cemetery", "Airstrip", "Fuel Dump", "Kennels"),
               ("Southgate", "Barracks", "Observatory", "Lumber Camp"))
NORTH_HQ = "Crossroads"
SOUTH_HQ = "Market Square"


def all_bases():
    """In the file's order: each side's headquarters first (its first base
    picks the contested base nearest to it at the match start), then the
    rest of its bases row by row, then the contested ones."""
    north = [Base(name, (x, z), 0, 1) for names, z in zip(NORTH_NAMES, NORTH_ROWS) for name, x in zip(names, COLUMNS)]
    south = [Base(name, (x, z), 1, -1) for names, z in zip(SOUTH_NAMES, SOUTH_ROWS) for name, x in zip(names, COLUMNS)]
    middle = [Base("Bridgehead North", (BRIDGE_X, 790.0), -1, 1), Base("Mill", (512.0, 800.0), -1, 1),
              Base("Bridgehead South", (BRIDGE_X, 1010.0), -1, -1), Base("Ferry", (1536.0, 1000.0), -1, -1)]

    def hq_first(bases, hq):
        return [b for b in bases if b.name == hq] + [b for b in bases if b.name != hq]

    return hq_first(north, NORTH_HQ) + hq_first(south, SOUTH_HQ) + middle


BASES = all_bases()
MIDDLE = ("Bridgehead North", "Mill", "Bridgehead South", "Ferry")
# Who fields which vehicle: pickups along the front rows and at the
# bridgeheads, carriers in the rear.
PICKUP_BASES = ("Orchard", "Crossroads", "Brickworks", "Pumping Station", "Vineyard", "Granary", "Market Square",
                "Tannery", "Bridgehead North", "Bridgehead South")
CARRIER_BASES = ("Depot", "Chapel", "Water Tower", "Railyard")
STASH_BASES = (NORTH_HQ, SOUTH_HQ, "Bridgehead North", "Bridgehead South")
TOWER_BASES = (NORTH_HQ, SOUTH_HQ, "Radio Hill", "Observatory") + MIDDLE
FENCED_BASES = ("Depot", "Fuel Dump")


class Sequence:
    """A fixed linear congruential sequence: the same numbers on every run
    and every Python."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 1103515245 + 12345) % 2147483648
        return self.state / 2147483648.0

    def between(self, low, high):
        return low + (high - low) * self.next()


# --- terrain ---------------------------------------------------------------

def ground_sample(x, z):
    d = abs(z - river_z(x))
    if d <= BED_HALF_WIDTH:
        value = BED
    elif d < RIVER_HALF_WIDTH:
        value = BED + (GROUND - BED) * (d - BED_HALF_WIDTH) / (RIVER_HALF_WIDTH - BED_HALF_WIDTH)
    else:
        value = GROUND
    edge = min(z, WORLD_SIZE - z)
    if edge < RIDGE_WIDTH:
        value += RIDGE_RISE * ((RIDGE_WIDTH - edge) / RIDGE_WIDTH) ** 2
    for hx, hz, rise, radius in HILLS:
        value += rise * math.exp(-(math.hypot(x - hx, z - hz) / radius) ** 2)
    return min(255, int(round(value)))


def texel_world(t):
    return (t + 0.5) * WORLD_SIZE / ALPHA_SIZE


RIVER_AT_TEXEL = [river_z(texel_world(u)) for u in range(ALPHA_SIZE)]


def river_rows(layer_value):
    """A layer that follows the river: layer_value(distance beyond the
    banks' sand) for every texel."""
    edge = RIVER_HALF_WIDTH + 8.0
    for v in range(ALPHA_SIZE):
        z = texel_world(v)
        yield bytes(layer_value(abs(z - RIVER_AT_TEXEL[u]) - edge) for u in range(ALPHA_SIZE))


def road_segments():
    """The road network's straight pieces, as (x0, z0, x1, z1)."""
    pieces = []
    for z in NORTH_ROWS + SOUTH_ROWS:
        pieces.append((ROAD_WEST, z, ROAD_EAST, z))
    pieces.append((BRIDGE_X, NORTH_ROWS[0], BRIDGE_X, SOUTH_ROWS[-1]))
    for x in (COLUMNS[0], COLUMNS[-1]):
        pieces.append((x, NORTH_ROWS[0], x, NORTH_ROWS[-1]))
        pieces.append((x, SOUTH_ROWS[0], x, SOUTH_ROWS[-1]))
    for base in BASES:
        if base.name == "Mill":
            pieces.append((base.centre[0], NORTH_ROWS[-1], base.centre[0], base.centre[1]))
        if base.name == "Ferry":
            pieces.append((base.centre[0], base.centre[1], base.centre[0], SOUTH_ROWS[0]))
    return pieces


def road_rows():
    """The road paint: a band around every straight piece of road."""
    pieces = road_segments()
    fade = 3.0
    for v in range(ALPHA_SIZE):
        z = texel_world(v)
        row = bytearray(ALPHA_SIZE)
        for x0, z0, x1, z1 in pieces:
            outside_z = max(min(z0, z1) - z, z - max(z0, z1), 0.0)
            if z0 == z1:
                across = abs(z - z0) - ROAD_HALF_WIDTH
                if across >= fade:
                    continue
                first = max(0, int((min(x0, x1) - fade) * ALPHA_SIZE / WORLD_SIZE))
                last = min(ALPHA_SIZE, int((max(x0, x1) + fade) * ALPHA_SIZE / WORLD_SIZE) + 1)
                for u in range(first, last):
                    x = texel_world(u)
                    along = max(min(x0, x1) - x, x - max(x0, x1), 0.0)
                    row[u] = max(row[u], ramp(max(across, along), fade))
            else:
                if outside_z >= fade:
                    continue
                first = max(0, int((x0 - ROAD_HALF_WIDTH - fade) * ALPHA_SIZE / WORLD_SIZE))
                last = min(ALPHA_SIZE, int((x0 + ROAD_HALF_WIDTH + fade) * ALPHA_SIZE / WORLD_SIZE) + 1)
                for u in range(first, last):
                    across = abs(texel_world(u) - x0) - ROAD_HALF_WIDTH
                    row[u] = max(row[u], ramp(max(across, outside_z), fade))
        yield bytes(row)


# --- objects.svg -----------------------------------------------------------

def materials(d):
    d.begin_layer("materials", "layer_materials")
    d.rect("general", (8, 8), (8, 8), label="#general",
           desc="name=Valley;description=A river valley of thirty-two bases, one bridge between the banks;"
                "visible_in_menu=1;day_color=#c8d2dc;night_color=#202838")
    layers = [
        "index=0;texture=dirt.png;scale=0.01 0.01",
        "index=1;texture=grass.png;alpha=" + MAP_NAME + "_alpha_grass.png;scale=0.01 0.01",
        "index=2;texture=sand.png;alpha=" + MAP_NAME + "_alpha_sand.png;scale=0.015 0.015",
        "index=3;texture=road.png;alpha=" + MAP_NAME + "_alpha_road.png;scale=0.01 0.01",
    ]
    for i, desc in enumerate(layers):
        d.rect("terrain_layer%d" % i, (24 + 12 * i, 8), (8, 8), desc=desc)
    surfaces = [
        "index=0;friction=0.15;drag=0.1;color=#5a5444;step_sound=18;step_sound_volume=0.14;tag=dirt",
        "index=1;friction=0.08;color=#50604f;step_sound=29;step_sound_volume=0.175;tag=grass",
        "index=2;friction=0.09;color=#74604a;step_sound=18;step_sound_volume=0.14;tag=sand",
        "index=3;friction=0.3;color=#404040;step_sound=23;step_sound_volume=0.245;tag=asphalt",
    ]
    for i, desc in enumerate(surfaces):
        d.rect("surface_config%d" % i, (24 + 12 * i, 20), (8, 8), desc=desc, colour="#545454")
    d.rect("material_concrete", (80, 8), (8, 8), colour="#9a968c",
           desc="type=building;name=concrete;color=fill;color_variance=0.05 0.05 0.05;detail_texture=concrete.png;"
                "1st_floor_1=door1;1st_floor_2=window1;other_floor_1=window2;roof_color=#5a5a5a;create_pipe=0")
    d.rect("material_pine", (92, 8), (8, 8),
           desc="type=tree;name=pine;foliage_index=1;detail_texture=pine.png;decal_template=tree_ground_base1;"
                "decal_extents=3 1 3")
    d.rect("decal_template_tree_ground", (164, 8), (8, 8),
           desc="name=tree_ground_base1;texture0=tree_ground.png;texture0_rect=0 0 0.5 0.5")
    d.rect("wall_template_low", (104, 8), (8, 8), colour="#7a7a70",
           desc="name=low_wall;depth=0.5;height=1.2;side_texture=stone_wall.png;top_texture=stone_top.png;"
                "color=fill;climbable=1;separator_depth=0.7;separator_height=1.4")
    d.rect("wall_template_climb", (116, 8), (8, 8), colour="#8a8478",
           desc="name=climb_wall;depth=0.6;height=4;side_texture=brick_wall.png;top_texture=brick_top.png;"
                "color=fill;climbable=1;climb_type=1")
    d.rect("wall_template_fence", (128, 8), (8, 8), colour="#a0a0a0",
           desc="name=fence;depth=-1;height=2;side_texture=fence.png;color=fill;see_through=1;penetrability=0.9;"
                "climbable=1")
    d.rect("wall_template_railing", (140, 8), (8, 8), colour="#5a4a3a",
           desc="name=railing;depth=-1;height=1;side_texture=railing.png;color=fill;see_through=1;"
                "penetrability=0.9")
    d.rect("rock_config_boulders", (152, 8), (8, 8), desc="name=boulders;rock_mesh_set=_rockSet;stone_mesh_set=_stoneSet")
    d.end_group()


def bases(d):
    d.begin_layer("bases", "layer_bases")
    for base in BASES:
        colour = ("#c0c0c0", "#3050c0", "#c03030")[base.faction + 1]
        d.rect("base_" + base.key, base.centre, BASE_SIZE, colour=colour,
               desc="name=%s;faction_index=%d" % (base.name, base.faction))
    d.end_group()


def road_polylines():
    """The navigation paths. Every junction is a corner of both paths that
    meet there, so that they share its node."""
    paths = []
    for z in NORTH_ROWS + SOUTH_ROWS:
        xs = [ROAD_WEST] + list(COLUMNS) + [BRIDGE_X, ROAD_EAST]
        for base in BASES:
            if (base.name == "Mill" and z == NORTH_ROWS[-1]) or (base.name == "Ferry" and z == SOUTH_ROWS[0]):
                xs.append(base.centre[0])
        paths.append(("navigation_row_%d" % int(z), [(x, z) for x in sorted(xs)]))
    main = sorted(set(NORTH_ROWS + SOUTH_ROWS +
                      tuple(b.centre[1] for b in BASES if b.centre[0] == BRIDGE_X) + (BRIDGE_NORTH, BRIDGE_SOUTH)))
    paths.append(("navigation_main", [(BRIDGE_X, z) for z in main]))
    for x in (COLUMNS[0], COLUMNS[-1]):
        paths.append(("navigation_north_%d" % int(x), [(x, z) for z in NORTH_ROWS]))
        paths.append(("navigation_south_%d" % int(x), [(x, z) for z in SOUTH_ROWS]))
    for base in BASES:
        if base.name == "Mill":
            paths.append(("navigation_mill", [(base.centre[0], NORTH_ROWS[-1]), base.centre]))
        if base.name == "Ferry":
            paths.append(("navigation_ferry", [(base.centre[0], SOUTH_ROWS[0]), base.centre]))
    # Each vehicle yard joins the road at its base's centre.
    for base in BASES:
        if base.name in PICKUP_BASES or base.name in CARRIER_BASES:
            paths.append(("navigation_yard_" + base.key, [vehicle_yard(base), base.centre]))
    return paths


def roads(d):
    d.begin_layer("road", "layer_road")
    for name, points in road_polylines():
        d.path(name, polyline(points), colour="#ffffff")
    d.path("dot_bridge_line", polyline([(BRIDGE_X, BRIDGE_NORTH - 60), (BRIDGE_X, BRIDGE_SOUTH + 60)]),
           colour="#ffff00")
    d.end_group()


def vehicle_yard(base):
    return base.at(30, 18)


def buildings(d, sequence):
    d.begin_layer("buildings", "layer1_buildings")
    for base in BASES:
        # Two houses behind the front and a shed beside the yard.
        d.rect("building_%s_house" % base.key, base.at(-42, 30), (20, 14), colour="#9a968c",
               desc="material=concrete;height=6;roof_type=flat")
        d.rect("building_%s_store" % base.key, base.at(44, -36), (16, 12), colour="#9a968c",
               desc="material=concrete;height=4")
        if base.name in MIDDLE or base.name in (NORTH_HQ, SOUTH_HQ):
            d.rect("building_%s_hall" % base.key, base.at(-44, -40), (24, 14), colour="#9a968c",
                   desc="material=concrete;height=8;roof_elevation=0.5")
    # Woods between the bases.
    for patch, (cx, cz) in enumerate(((512.0, 270.0), (1536.0, 510.0), (512.0, 1290.0), (1536.0, 1530.0),
                                      (512.0, 1770.0), (1536.0, 150.0 + 120.0))):
        for tree in range(24):
            angle = sequence.between(0.0, 2.0 * math.pi)
            reach = 55.0 * math.sqrt(sequence.next())
            at = (round(cx + reach * math.cos(angle), 1), round(cz + reach * math.sin(angle), 1))
            d.rect("tree_wood%d_%d" % (patch + 1, tree + 1), at, (3, 3), colour="#2f6f2f",
                   desc="material=pine;height=%d" % int(sequence.between(7.0, 12.0)))
    for i, (x, z) in enumerate(((470.0, 500.0), (1580.0, 300.0), (560.0, 1560.0), (1500.0, 1800.0))):
        d.rect("rock_boulder%d" % (i + 1), (x, z), (5, 5), colour="#707070", desc="template=boulders")
    d.end_group()


def markers(d):
    d.begin_layer("markers", "layer1_markers")
    number = 0
    for base in BASES:
        for dx, dz in ((-30, -24), (-18, -24), (-30, -34), (-18, -34)):
            d.rect("spawn_%s%d" % (base.key, number % 4 + 1), base.at(dx, dz), (1, 1),
                   colour="#3050c0", desc="id=%d" % number)
            number += 1
        d.rect("weapon_rack_" + base.key, base.at(-6, -20), (2, 1), colour="#8a6a3a", desc="type=weapon_rack")
        if base.name in STASH_BASES:
            d.rect("item_supply_" + base.key, base.at(6, -20), (2, 1), colour="#8a6a3a", desc="type=stash")
            d.rect("crate_" + base.key, base.at(10, -24), (2, 2), colour="#8a6a3a")
        if base.name in PICKUP_BASES:
            d.rect("spawn_vehicle_" + base.key, vehicle_yard(base), (3, 5), colour="#30c050",
                   desc="type=vehicle;key=pickup")
        if base.name in CARRIER_BASES:
            d.rect("spawn_vehicle_" + base.key, vehicle_yard(base), (3, 5), colour="#30c050",
                   desc="type=vehicle;key=carrier")
        d.rect("network_resolver_" + base.key, base.centre, (BASE_SIZE[0] + 20, BASE_SIZE[1] + 20), colour="#00ffff",
               desc="step=4")
        d.rect("generic_node_flag_" + base.key, base.at(0, -10), (1, 1), colour="#ffffff", desc="tag=flag")
    # Boats on the river, either side of the bridge.
    for name, x in (("west", 860.0), ("east", 1190.0)):
        d.rect("spawn_vehicle_boat_" + name, (x, round(river_z(x), 1)), (3, 5), colour="#30a0c0",
               desc="type=vehicle;key=boat")
    # 42 wide, so that no node of the bridge's grid lies on a railing and
    # joins the deck to the river bed below it.
    d.rect("network_resolver_bridge", (BRIDGE_X, RIVER_Z), (42, 110), colour="#00ffff", desc="step=2")
    for name, centre, size in (("west", (2, 1024), (4, 2036)), ("east", (2046, 1024), (4, 2036)),
                               ("north", (1024, 2), (2036, 4)), ("south", (1024, 2046), (2036, 4))):
        d.rect("boundary_" + name, centre, size, colour="#000000")
    d.end_group()


LOOKOUT_X = -64.0
LOOKOUT_Z = -22.0


def ladders(d):
    d.begin_layer("ladders", "layer1_ladders")
    for base in BASES:
        if base.name in TOWER_BASES:
            x, z = base.at(LOOKOUT_X, LOOKOUT_Z)
            d.rect("ladder_" + base.key, (x - 1.5, z), (1, 1), colour="#c0a080")
    d.end_group()


def walls(d):
    d.begin_layer("walls", "layer1_walls")
    for base in BASES:
        # Trench lines of low walls across the front, open where the road
        # or a spur passes through.
        d.path("wall_trench_%s_left" % base.key, polyline([base.at(-56, 48), base.at(-12, 48)]),
               desc="template=low_wall", colour="#7a7a70")
        d.path("wall_trench_%s_right" % base.key, polyline([base.at(12, 48), base.at(56, 48)]),
               desc="template=low_wall", colour="#7a7a70")
        if base.name in TOWER_BASES:
            # A lookout wall beside the road, its ladder on the west face.
            d.path("wall_lookout_" + base.key, polyline([base.at(LOOKOUT_X, LOOKOUT_Z - 10),
                                                         base.at(LOOKOUT_X, LOOKOUT_Z + 10)]),
                   desc="template=climb_wall", colour="#8a8478")
        if base.name in FENCED_BASES:
            d.path("wall_fence_" + base.key, polyline([base.at(-64, -54), base.at(64, -54), base.at(64, -20)]),
                   desc="template=fence", colour="#a0a0a0")
    d.begin_group("bridge_main")
    d.path("platform_bridge_start", polyline([(BRIDGE_X - 6, BRIDGE_NORTH), (BRIDGE_X + 6, BRIDGE_NORTH)]),
           desc="type=start;mode=bridge;top_material=pavement;wall_template=railing", colour="#707070")
    d.path("platform_bridge_end", polyline([(BRIDGE_X - 6, BRIDGE_SOUTH), (BRIDGE_X + 6, BRIDGE_SOUTH)]),
           desc="type=end", colour="#707070")
    d.end_group()
    d.end_group()


def objects(d):
    d.begin_layer("layer1", "layer1")
    buildings(d, Sequence(20480))
    markers(d)
    ladders(d)
    walls(d)
    d.end_group()


def objects_svg():
    d = Drawing(MAP_NAME, WORLD_SIZE, "The large demo map")
    materials(d)
    bases(d)
    roads(d)
    objects(d)
    return d.text()


def main():
    write_map(map_root(sys.argv), MAP_NAME, (PAGE_SIZE, WORLD_SIZE, MAX_HEIGHT),
              heightmap_rows(ground_sample, PAGE_SIZE, WORLD_SIZE), objects_svg(), ALPHA_SIZE,
              [("grass", river_rows(lambda distance: ramp(-distance - 6.0, 6.0))),
               ("sand", river_rows(lambda distance: ramp(distance, 6.0))), ("road", road_rows())])


if __name__ == "__main__":
    main()
