#!/usr/bin/env python3
"""Writes the demo map "crossing": two bases on the banks of a river and a
bridge between them.

    python3 tools/make_crossing_map.py [repository folder]

Writes terrain.cfg, terrain5_heightmap.png and objects.svg into
media/packages/vanilla/maps/crossing/ and the alpha textures and plain
textures of the map's terrain layers into media/. Everything is drawn here from simple shapes and
written in a fixed order, so a rerun remakes the files byte for byte; only
the Python standard library is needed. map_config.xml, init_match.xml, misc_text.xml and
all_static_objects.xml beside them are written by hand.

Coordinates below are world units (x east, z south); the drawing uses two
SVG units per world unit.
"""

import math
import os
import sys

from demo_map import Drawing, heightmap_rows, map_root, polyline, relative, svg, write_map
from png_grey import png_grey, ramp

MAP_NAME = "crossing"

# The terrain layers' textures and their grey.
TERRAIN_TEXTURES = (("dirt.png", 0x6B), ("grass.png", 0x5A), ("sand.png", 0xB4), ("road.png", 0x40))
TEXTURE_SIZE = 16

# terrain.cfg: samples per side, world size and the height of a sample of 255.
PAGE_SIZE = 513
WORLD_SIZE = 1024
MAX_HEIGHT = 25

# The surface map reads 2048 by 2048 texels of each terrain layer.
ALPHA_SIZE = 2048

# Heights as samples: the banks at 5.0, the river bed at 0.2 (the water
# stands at 2.0, so the bed lies 1.8 deep), a hill in the north-east.
GROUND = 51
BED = 2
RIVER_Z = 512.0
RIVER_HALF_WIDTH = 30.0
BED_HALF_WIDTH = 20.0
HILL = (850.0, 180.0)
HILL_RISE = 80
HILL_RADIUS = 70.0

# The road runs north to south over the bridge.
ROAD_X = 512.0
ROAD_HALF_WIDTH = 4.0
NORTH = (512.0, 300.0)
SOUTH = (512.0, 724.0)
BRIDGE_BASE = (512.0, 512.0)


# --- terrain ---------------------------------------------------------------

def ground_sample(x, z):
    d = abs(z - RIVER_Z)
    if d <= BED_HALF_WIDTH:
        value = BED
    elif d < RIVER_HALF_WIDTH:
        value = BED + (GROUND - BED) * (d - BED_HALF_WIDTH) / (RIVER_HALF_WIDTH - BED_HALF_WIDTH)
    else:
        value = GROUND
    r = math.hypot(x - HILL[0], z - HILL[1])
    value += HILL_RISE * math.exp(-(r / HILL_RADIUS) ** 2)
    return int(round(value))


def texel_world(t):
    return (t + 0.5) * WORLD_SIZE / ALPHA_SIZE


def band_rows(distance_of_z):
    """A layer that depends on z only: one value per row."""
    for v in range(ALPHA_SIZE):
        yield bytes([ramp(distance_of_z(texel_world(v)), 6.0)]) * ALPHA_SIZE


def road_rows():
    """The road: a band along x = ROAD_X between the two bases."""
    row_cache = {}
    for v in range(ALPHA_SIZE):
        z = texel_world(v)
        along = min(max(NORTH[1] - 40.0 - z, z - SOUTH[1] - 40.0, 0.0), 3.0)
        if along not in row_cache:
            row_cache[along] = bytes(
                ramp(max(abs(texel_world(u) - ROAD_X) - ROAD_HALF_WIDTH, along), 3.0) for u in range(ALPHA_SIZE))
        yield row_cache[along]


# --- objects.svg -----------------------------------------------------------

def materials(d):
    d.begin_layer("materials", "layer_materials")
    d.rect("general", (8, 8), (8, 8), label="#general",
           desc="name=Crossing;description=Two bases on the banks of a river, one bridge between them;"
                "visible_in_menu=1;day_color=#c8d2dc;night_color=#202838")
    # Terrain layers: dirt under everything, grass, the sandy river banks and the road.
    layers = [
        "index=0;texture=dirt.png;scale=0.01 0.01",
        "index=1;texture=grass.png;alpha=" + MAP_NAME + "_alpha_grass.png;scale=0.01 0.01;"
        "auto_decoration_texture=grass_decoration.png;auto_decoration_texture_atlas_cell=1 1 16 16 0.00390625;"
        "auto_decoration_size=0.6;auto_decoration_density=0.8",
        "index=2;texture=sand.png;alpha=" + MAP_NAME + "_alpha_sand.png;scale=0.015 0.015",
        "index=3;texture=road.png;alpha=" + MAP_NAME + "_alpha_road.png;scale=0.01 0.01;outline=1;"
        "outline_color=stroke",
    ]
    for i, desc in enumerate(layers):
        d.rect("terrain_layer%d" % i, (24 + 12 * i, 8), (8, 8), desc=desc)
    surfaces = [
        "index=0;friction=0.15;drag=0.1;color=#5a5444;step_sound=18;step_sound=19;step_sound_volume=0.14;"
        "step_dust_size=0.4;tag=dirt",
        "index=1;friction=0.08;color=#50604f;step_sound=29;step_sound=30;step_sound_volume=0.175;tag=grass",
        "index=2;friction=0.09;color=#74604a;step_sound=18;step_sound_volume=0.14;step_dust_size=0.8;tag=sand",
        "index=3;friction=0.3;color=stroke;step_sound=23;step_sound_volume=0.245;tag=asphalt",
    ]
    for i, desc in enumerate(surfaces):
        d.rect("surface_config%d" % i, (24 + 12 * i, 20), (8, 8), desc=desc, colour="#545454")
    d.rect("material_concrete", (80, 8), (8, 8), colour="#9a968c",
           desc="type=building;name=concrete;color=fill;color_variance=0.05 0.05 0.05;detail_texture=concrete.png;"
                "1st_floor_1=door1;1st_floor_2=window1;other_floor_1=window2;roof_color=#5a5a5a;create_pipe=0")
    d.rect("material_pine", (92, 8), (8, 8),
           desc="type=tree;name=pine;foliage_index=1;detail_texture=pine.png;decal_template=tree_ground_base1;"
                "decal_extents=3 1 3")
    d.rect("wall_template_low", (104, 8), (8, 8), colour="#7a7a70",
           desc="name=low_wall;depth=0.5;height=1.2;side_texture=stone_wall.png;top_texture=stone_top.png;"
                "color=fill;climbable=1;separator_depth=0.7;separator_height=1.4")
    d.rect("wall_template_climb", (116, 8), (8, 8), colour="#8a8478",
           desc="name=climb_wall;depth=0.6;height=4;side_texture=brick_wall.png;top_texture=brick_top.png;"
                "color=fill;climbable=1;climb_type=1")
    d.rect("wall_template_tall", (128, 8), (8, 8), colour="#6a6a6a",
           desc="name=tall_wall;depth=0.8;height=6;side_texture=concrete_wall.png;color=fill;penetrability=0")
    d.rect("wall_template_fence", (140, 8), (8, 8), colour="#a0a0a0",
           desc="name=fence;depth=-1;height=2;side_texture=fence.png;color=fill;see_through=1;penetrability=0.9;"
                "climbable=1")
    d.rect("wall_template_railing", (152, 8), (8, 8), colour="#5a4a3a",
           desc="name=railing;depth=-1;height=1;side_texture=railing.png;color=fill;see_through=1;"
                "penetrability=0.9")
    d.rect("mesh_template_box", (8, 32), (8, 8),
           desc="name=box_prop;mesh=box.mesh;texture0=box.png;collision_model_type=1;collision_model_size=2 1.5 2")
    d.rect("mesh_template_step", (20, 32), (8, 8),
           desc="name=loading_step;mesh=step.mesh;texture0=concrete.png;collision_model_type=1;"
                "collision_model_size=4 0.8 3;walkable=1")
    d.rect("mesh_template_barrier", (32, 32), (8, 8),
           desc="name=barrier_block;mesh=barrier.mesh;texture0=concrete.png;collision_model_type=1;"
                "collision_model_size=3 1 0.8;appear_as_wall=1")
    d.rect("mesh_template_chairs", (44, 32), (8, 8), desc="name=chairSet;mesh=chairSet")
    d.rect("mesh_template_pole", (56, 32), (8, 8),
           desc="name=pole;mesh=pole.mesh;texture0=wood.png;collision_model_type=1;collision_model_size=0.4 7 0.4")
    d.rect("mesh_set_template_barriers", (68, 32), (8, 8),
           desc="name=barriers;mesh=barrier_block;mesh=box_prop;mesh=barrier_block")
    d.rect("wall_template_barriers", (80, 32), (8, 8), colour="#909090",
           desc="name=barrier_wall;depth=0.8;height=1;mesh_set_template=barriers")
    d.rect("post_template_power", (92, 32), (8, 8),
           desc="name=power_pole;mesh_template=pole;cord_offset1=0.9 6.5 0;cord_offset2=-0.9 6.5 0")
    d.rect("decal_template_tree_ground", (104, 32), (8, 8),
           desc="name=tree_ground_base1;texture0=tree_ground.png;texture0_rect=0 0 0.5 0.5")
    d.rect("decal_template_scorch", (116, 32), (8, 8),
           desc="name=scorch;texture=decals.png;texture0_atlas_cell=2 3 16 16 0.00390625")
    d.rect("rock_config_boulders", (128, 32), (8, 8), desc="name=boulders;rock_mesh_set=_rockSet;stone_mesh_set=_stoneSet")
    d.rect("texture_groups1", (140, 32), (8, 8), desc="walls = 0,0 1,0 2,0;roofs = 0,3 1,3")
    d.rect("building_style1", (152, 32), (8, 8), desc="name=farm;sequence=concrete,concrete;sequence=concrete")
    d.end_group()


def bases(d):
    d.begin_layer("bases", "layer_bases")
    d.rect("base_north", NORTH, (120, 100), colour="#3050c0", desc="name=North;faction_index=0")
    d.rect("base_south", SOUTH, (120, 100), colour="#c03030", desc="name=South;faction_index=1")
    d.rect("base_bridge", BRIDGE_BASE, (60, 120), colour="#c0c0c0",
           desc="name=Bridge;faction_index=-1;simulation_defense_modifier=1.2")
    d.end_group()


def roads(d):
    d.begin_layer("road", "layer_road")
    d.path("navigation_main", polyline([(NORTH[0], NORTH[1] - 30), (ROAD_X, 470), (ROAD_X, 554),
                                        (SOUTH[0], SOUTH[1] + 30)]), colour="#ffffff")
    d.path("navigation_north_yard", polyline([(NORTH[0], NORTH[1]), (NORTH[0] - 40, NORTH[1]),
                                              (NORTH[0] - 40, NORTH[1] + 40)]), colour="#ffffff")
    d.path("navigation_south_yard", relative([(SOUTH[0], SOUTH[1]), (SOUTH[0] + 40, SOUTH[1]),
                                              (SOUTH[0] + 40, SOUTH[1] - 40)]), colour="#ffffff")
    d.path("dot_centre_line", polyline([(ROAD_X, 360), (ROAD_X, 460)]), colour="#ffff00")
    d.path("zebra_south_gate", "M 1016,1400 C 1018,1400 1022,1400 1024,1400 c 2,0 6,0 8,0", colour="#ffffff")
    motor_pool_roads(d)
    d.end_group()


# Where the ladder leans: a climbable wall 4 high along x in the north base,
# the ladder on its north side.
LADDER_WALL = [(470.0, 270.0), (490.0, 270.0)]
LADDER = (480.0, 268.5)


def objects(d):
    d.begin_layer("layer1", "layer1")

    # Buildings, trees and rocks; the sub-layer is moved to show the offset.
    shift = (100.0, 0.0)
    d.begin_layer("buildings", "layer1_buildings", "translate(" + svg(shift[0]) + "," + svg(shift[1]) + ")")
    d.rect("building_north_barracks", (560, 262), (24, 14), offset=shift, colour="#9a968c",
           desc="material=concrete;height=6;roof_type=flat")
    d.rect("building_north_store", (574, 270), (14, 20), offset=shift, colour="#9a968c",
           desc="material=concrete;height=4")
    d.rect("building_south_house", (560, 752), (16, 12), offset=shift, colour="#9a968c", rotate=15,
           desc="material=concrete;height=4;roof_elevation=0.5")
    d.rect("tree_pine1", (360, 380), (3, 3), offset=shift, label="tree", desc="material=pine;height=9")
    d.rect("tree_pine2", (372, 396), (3, 3), offset=shift, desc="material=pine")
    d.rect("tree_fallen1", (392, 410), (10, 1), offset=shift, rotate=30, desc="mode=fallen;material=pine")
    d.rect("rect4711", (660, 640), (3, 3), offset=shift, colour="#2f6f2f")
    d.rect("rock_boulder1", (300, 620), (5, 5), offset=shift, desc="template=boulders")
    d.rect("rock2", (320, 640), (4, 4), offset=shift)
    d.end_group()

    d.begin_layer("props", "layer1_props")
    d.rect("crate_north1", (530, 320), (2, 2), colour="#8a6a3a")
    d.rect("crate_south1", (494, 704), (2, 2), colour="#8a6a3a", rotate=20)
    d.rect("grenadecrate_north1", (534, 320), (2, 2), colour="#6a8a3a")
    d.rect("container_south1", (540, 700), (12, 5), colour="#3a6a8a")
    # Beside the motor pool road, not on it: a carrier leaving the yard
    # cannot steer round it.
    d.rect("mesh_box1", (524, 322), (2, 2), desc="template=box_prop")
    d.rect("mesh_step1", (548, 292), (4, 3), desc="template=loading_step;offset=0 0 0")
    d.rect("mesh_barrier1", (500, 440), (3, 1), desc="template=barrier_block")
    d.rect("mesh_chairs1", (540, 730), (3, 3), desc="template=chairSet")
    d.rect("mesh_set_barriers1", (524, 440), (3, 1), desc="template=barriers")
    d.rect("sign_north_gate", (520, 352), (4, 1), desc="mode=stand;texture=signs.png;rect=0 0 0.5 0.25")
    d.rect("sign_bridge", (520, 460), (4, 1), desc="texture=signs.png;rect=0 0.25 0.5 0.5")
    d.rect("decal_blast1", (540, 400), (6, 6), desc="template=scorch")
    d.rect("decal_oil1", (552, 300), (3, 3), desc="texture=oil.png;texture0_rect=0.5 0 1 0.5")
    d.rect("ladder_north1", LADDER, (1, 1), colour="#c0a080")
    d.rect("ladder_south_bunker", (458, 758.5), (1, 1), colour="#c0a080", desc="add_visual=0")
    d.path("post_power_line", polyline([(600, 300), (600, 420), (620, 470), (620, 560)]),
           desc="post_template=power_pole", colour="#404040")
    d.end_group()

    d.begin_layer("markers", "layer1_markers")
    for i, (x, z) in enumerate([(500, 290), (520, 290), (500, 310), (520, 310)]):
        d.rect("spawn_north%d" % (i + 1), (x, z), (1, 1), colour="#3050c0", desc="id=%d" % i)
    for i, (x, z) in enumerate([(500, 734), (520, 734), (500, 714), (520, 714)]):
        d.rect("spawn_south%d" % (i + 1), (x, z), (1, 1), colour="#c03030", desc="id=%d" % (i + 4))
    d.rect("spawn_vehicle_north", (545, 330), (3, 5), colour="#3050c0", desc="type=vehicle;key=pickup")
    d.rect("spawn_vehicle_south", (480, 694), (3, 5), colour="#c03030", desc="type=vehicle;key=pickup")
    d.rect("spawn_vehicle_carrier", (560, 330), (3, 5), colour="#3050c0", desc="type=vehicle;key=carrier")
    # On the river, clear of the bridge.
    d.rect("spawn_vehicle_boat", (440, 512), (3, 5), colour="#30a0c0", desc="type=vehicle;key=boat")
    # A stationary gun in each base.
    d.rect("spawn_gun_north", (480, 330), (2, 2), colour="#3050c0", desc="type=vehicle;key=stationary_gun")
    d.rect("spawn_gun_south", (530, 688), (2, 2), colour="#c03030", desc="type=vehicle;key=stationary_gun")
    d.rect("weapon_rack_north", (492, 300), (2, 1), desc="type=weapon_rack")
    d.rect("item_supply_south", (532, 724), (2, 1), desc="type=stash")
    d.rect("weapon_rack_south", (492, 724), (2, 1), desc="type=weapon_rack;soldier_group=rifleman")
    d.rect("hitbox_bridge_middle", (512, 512), (20, 20), colour="#ff00ff")
    # The bridge's grid is 42 wide so that its nodes lie between the deck's
    # railings and the bank's slope, never on a railing: a node on one would
    # join the deck to the river bed below it.
    for name, centre, size in (("north", NORTH, (140, 130)), ("south", SOUTH, (140, 130)),
                               ("bridge", BRIDGE_BASE, (42, 110))):
        d.rect("network_resolver_" + name, centre, size, colour="#00ffff", desc="step=2")
    d.rect("generic_node_flag_north", (512, 280), (1, 1), desc="tag=flag")
    d.path("generic_node_patrol", polyline([(420, 420), (600, 420), (600, 600)]), desc="tag=patrol")
    # Kept apart at the corners: boxes that overlap are joined into one contour.
    for name, centre, size in (("west", (2, 512), (4, 1012)), ("east", (1022, 512), (4, 1012)),
                               ("north", (512, 2), (1012, 4)), ("south", (512, 1022), (1012, 4))):
        d.rect("boundary_" + name, centre, size, colour="#000000")
    d.end_group()

    d.begin_layer("walls", "layer1_walls")
    d.path("wall_north_low", polyline([(440, 340), (470, 340)]), desc="template=low_wall", colour="#7a7a70")
    d.path("wall_ladder", polyline(LADDER_WALL), desc="template=climb_wall;can_go_around_start=1",
           colour="#8a8478")
    d.path("wall_south_bunker", polyline([(450, 760), (466, 760), (466, 772), (450, 772)]),
           desc="template=tall_wall;closed=1", colour="#6a6a6a")
    # One wall in three pieces, drawn in an order that needs both joins.
    d.path("wall_merged_b", polyline([(430, 700), (430, 740)]), desc="template=low_wall;merge=true;"
           "separator_at_start=false", colour="#7a7a70")
    d.path("wall_merged_a", polyline([(430, 660), (430, 700)]), desc="template=low_wall;merge=true",
           colour="#7a7a70")
    d.path("wall_merged_c", "M 860,1480 c 0,10 4,20 10,30", desc="template=low_wall;merge=true;"
           "separator_at_start=false", colour="#7a7a70")
    d.path("wall_fence_south", polyline([(560, 680), (600, 680), (600, 720)]), desc="template=fence;"
           "can_go_around_end=0", colour="#a0a0a0")
    d.path("wall_barriers_north", polyline([(450, 360), (480, 360)]), desc="template=barrier_wall",
           colour="#909090")
    d.path("avoid_north_pond", polyline([(400, 240), (420, 240), (420, 256), (400, 256), (400, 240)]),
           colour="#0000ff")
    d.path("avoid_south_ditch", relative([(600, 780), (620, 780), (620, 790)]), colour="#0000ff")

    # A dock on the north bank, the bridge and a deck with railings.
    d.begin_group("dock_north")
    d.path("platform_dock_start", polyline([(560, 476), (580, 476)]), desc="type=start;mode=dock;height=0.4;"
           "top_material=wood;wall_template=railing;no_collision_side2", colour="#5a4a3a")
    d.path("platform_dock_end", polyline([(560, 488), (580, 488)]), desc="type=end", colour="#5a4a3a")
    d.end_group()
    d.begin_group("bridge_main")
    d.path("platform_bridge_start", polyline([(ROAD_X - 6, 470), (ROAD_X + 6, 470)]),
           desc="type=start;mode=bridge;top_material=pavement;wall_template=railing", colour="#707070")
    d.path("platform_bridge_end", polyline([(ROAD_X - 6, 554), (ROAD_X + 6, 554)]), desc="type=end",
           colour="#707070")
    d.end_group()
    d.begin_group("deck_lookout", "translate(" + svg(40) + "," + svg(0) + ")")
    d.path("platform_deck_start", polyline([(540, 600), (552, 600)]),
           desc="type=deck_start;height=1.5;wall_template=railing;top_material=wood", colour="#5a4a3a")
    d.path("platform_deck_end", polyline([(540, 612), (552, 612)]), desc="type=deck_end;wall_merge=0",
           colour="#5a4a3a")
    d.end_group()
    d.end_group()

    supply_points(d)

    d.end_group()


# --- what each side fields ---------------------------------------------------
# Each base has a pickup with its turreted gun, a weapon rack and a stash; the
# pickups' yards join the main road, so that a driver leaves his base on it.

PICKUP_NORTH = (545.0, 330.0)
PICKUP_SOUTH = (480.0, 694.0)


def motor_pool_roads(d):
    # Each yard ends within a few units of a node of the main road, which
    # takes it over.
    d.path("navigation_north_motor_pool", polyline([PICKUP_NORTH, (ROAD_X, PICKUP_NORTH[1])]), colour="#ffffff")
    d.path("navigation_south_motor_pool", polyline([PICKUP_SOUTH, (ROAD_X, PICKUP_SOUTH[1])]), colour="#ffffff")


def supply_points(d):
    d.begin_layer("supply", "layer1_supply")
    # The north's stash, across the gate from its rack as in the south.
    d.rect("item_supply_north", (532, 300), (2, 1), desc="type=stash")
    d.end_group()


def objects_svg():
    d = Drawing(MAP_NAME, WORLD_SIZE, "The demo map")
    materials(d)
    bases(d)
    roads(d)
    objects(d)
    return d.text()


def main():
    root = map_root(sys.argv)

    def river_distance(z):
        return abs(z - RIVER_Z) - (RIVER_HALF_WIDTH + 8.0)

    write_map(root, MAP_NAME, (PAGE_SIZE, WORLD_SIZE, MAX_HEIGHT), heightmap_rows(ground_sample, PAGE_SIZE, WORLD_SIZE),
              objects_svg(), ALPHA_SIZE,
              [("grass", band_rows(lambda z: -river_distance(z) - 6.0)), ("sand", band_rows(river_distance)),
               ("road", road_rows())])
    # The layers' own textures: one flat grey each, enough for a server that
    # only checks that they are there.
    media = os.path.join(root, "media")
    for name, grey in TERRAIN_TEXTURES:
        png_grey(os.path.join(media, name), TEXTURE_SIZE, TEXTURE_SIZE,
                 (bytes([grey]) * TEXTURE_SIZE for _ in range(TEXTURE_SIZE)))


if __name__ == "__main__":
    main()
