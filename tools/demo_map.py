"""What the demo map tools share: the SVG drawing in Inkscape's layout, the
heightmap rows and the writing of a map's files (standard library only).

Coordinates are world units (x east, z south); the drawing uses two SVG units
per world unit.
"""

import math
import os

from png_grey import png_grey


def svg(value):
    """World units to SVG units, written without a needless fraction."""
    number = round(value * 2.0, 3)
    if number == int(number):
        return "%d" % number
    return ("%.3f" % number).rstrip("0")


def number(value):
    value = round(value, 3)
    if value == int(value):
        return "%d" % value
    return ("%.3f" % value).rstrip("0")


def heightmap_rows(ground_sample, page_size, world_size):
    """The heightmap's rows: ground_sample(x, z) at every sample."""
    metres_per_sample = world_size / (page_size - 1)
    for row in range(page_size):
        z = row * metres_per_sample
        yield bytes(ground_sample(column * metres_per_sample, z) for column in range(page_size))


# --- objects.svg -----------------------------------------------------------

class Drawing:
    """Writes SVG the way Inkscape does: one attribute per line."""

    def __init__(self, map_name, world_size, title):
        self.map_name = map_name
        self.world_size = world_size
        self.title = title
        self.lines = []
        self.ids = set()
        self.depth = 1

    def _id(self, name):
        assert name not in self.ids, name
        self.ids.add(name)
        return name

    def _open(self, tag, attributes, close):
        pad = "  " * self.depth
        self.lines.append(pad + "<" + tag)
        for i, (key, value) in enumerate(attributes):
            end = ""
            if i == len(attributes) - 1:
                end = " />" if close else ">"
            self.lines.append(pad + "   " + key + '="' + value + '"' + end)

    def _desc(self, owner, text):
        pad = "  " * self.depth
        self.lines.append(pad + "<desc")
        self.lines.append(pad + '   id="' + self._id("desc_" + owner) + '">' + text + "</desc>")

    def element(self, tag, attributes, desc=None):
        if desc is None:
            self._open(tag, attributes, True)
            return
        self._open(tag, attributes, False)
        self.depth += 1
        self._desc(attributes[0][1], desc)
        self.depth -= 1
        self.lines.append("  " * self.depth + "</" + tag + ">")

    def begin_layer(self, label, layer_id, transform=None):
        attributes = [("id", self._id(layer_id)), ("inkscape:groupmode", "layer"), ("inkscape:label", label)]
        if transform:
            attributes.append(("transform", transform))
        self._open("g", attributes, False)
        self.depth += 1

    def begin_group(self, group_id, transform=None):
        attributes = [("id", self._id(group_id))]
        if transform:
            attributes.append(("transform", transform))
        self._open("g", attributes, False)
        self.depth += 1

    def end_group(self):
        self.depth -= 1
        self.lines.append("  " * self.depth + "</g>")

    def rect(self, rect_id, centre, size, desc=None, label=None, colour="#808080", rotate=0.0,
             offset=(0.0, 0.0)):
        """A rect whose centre lands on `centre` (world units) once the
        loader has turned it and added the sub-layer offset (world units)."""
        cx = centre[0] - offset[0]
        cz = centre[1] - offset[1]
        if rotate:
            # The loader turns the rect's own centre with its rotation.
            a = math.radians(rotate)
            cx, cz = cx * math.cos(a) + cz * math.sin(a), -cx * math.sin(a) + cz * math.cos(a)
        attributes = [("id", self._id(rect_id))]
        if label:
            attributes.append(("inkscape:label", label))
        attributes += [("style", "fill:" + colour + ";stroke:none"),
                       ("width", svg(size[0])), ("height", svg(size[1])),
                       ("x", svg(cx - size[0] / 2.0)), ("y", svg(cz - size[1] / 2.0))]
        if rotate:
            attributes.append(("transform", "rotate(" + number(rotate) + ")"))
        self.element("rect", attributes, desc)

    def path(self, path_id, data, desc=None, label=None, colour="#000000"):
        attributes = [("id", self._id(path_id))]
        if label:
            attributes.append(("inkscape:label", label))
        attributes += [("style", "fill:none;stroke:" + colour + ";stroke-width:1px"), ("d", data)]
        self.element("path", attributes, desc)

    def text(self):
        size = svg(self.world_size)
        head = ['<?xml version="1.0" encoding="UTF-8" standalone="no"?>',
                "<!-- " + self.title + ": written by tools/make_" + self.map_name + "_map.py -->",
                "<svg",
                '   xmlns="http://www.w3.org/2000/svg"',
                '   xmlns:svg="http://www.w3.org/2000/svg"',
                '   xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape"',
                '   width="' + size + '"',
                '   height="' + size + '"',
                '   viewBox="0 0 ' + size + " " + size + '"',
                '   version="1.1"',
                '   id="svg_' + self.map_name + '">']
        return "\n".join(head + self.lines + ["</svg>"]) + "\n"


def polyline(points):
    """Absolute M/L path data from world points."""
    first, rest = points[0], points[1:]
    data = "M " + svg(first[0]) + "," + svg(first[1])
    if rest:
        data += " L " + " ".join(svg(x) + "," + svg(z) for x, z in rest)
    return data


def relative(points):
    """Relative m/l path data from world points."""
    data = "m " + svg(points[0][0]) + "," + svg(points[0][1])
    steps = [(b[0] - a[0], b[1] - a[1]) for a, b in zip(points, points[1:])]
    if steps:
        data += " l " + " ".join(svg(dx) + "," + svg(dz) for dx, dz in steps)
    return data


# --- the map's files -------------------------------------------------------

def map_root(argv):
    """The repository folder: the tool's argument, else the tools' parent."""
    return argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..")


def write_map(root, map_name, terrain, heightmap, svg_text, alpha_size, alpha_layers):
    """Writes terrain.cfg, the heightmap and objects.svg into the map's folder
    and each (layer name, rows) of alpha_layers as the layer's alpha texture
    into media/. terrain is (samples per side, world size, height of 255)."""
    folder = os.path.join(root, "media", "packages", "vanilla", "maps", map_name)
    media = os.path.join(root, "media")
    os.makedirs(folder, exist_ok=True)

    page_size, world_size, max_height = terrain
    with open(os.path.join(folder, "terrain.cfg"), "w") as cfg:
        cfg.write("PageSize=%d\nPageWorldX=%d\nMaxHeight=%d\n" % (page_size, world_size, max_height))
    png_grey(os.path.join(folder, "terrain5_heightmap.png"), page_size, page_size, heightmap)
    with open(os.path.join(folder, "objects.svg"), "w", newline="\n") as out:
        out.write(svg_text)
    for layer, rows in alpha_layers:
        png_grey(os.path.join(media, map_name + "_alpha_" + layer + ".png"), alpha_size, alpha_size, rows)
