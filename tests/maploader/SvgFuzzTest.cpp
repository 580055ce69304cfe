// Map files come from outside: random and mutated SVG content must never
// crash the readers or hand out non-finite geometry. The run is bounded and
// repeatable; ZKT_FUZZ_ITERATIONS and ZKT_FUZZ_SEED choose a longer or
// different one.

#include "core/TextException.h"
#include "game/Game.h"
#include "maploader/MapInfo.h"
#include "maploader/MapTemplates.h"
#include "maploader/SvgReaders.h"
#include "maploader/WorldLoader.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"
#include "world/RoadNetwork.h"
#include "world/SurfaceRegistry.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

using TestSupport::LogCapture;
using TestSupport::TempFolder;

namespace {

// An unset or empty variable gives the fallback, but set text without leading digits parses as 0.
// As an iteration count, 0 means the loops run no passes at all.
uint32_t environmentNumber(const char* name, uint32_t fallback) {
    const char* text = std::getenv(name);
    return text && *text ? uint32_t(std::strtoul(text, nullptr, 10)) : fallback;
}

// One generator feeds every random choice, so with the same build a seed replays a run only while
// the draws happen in the same order. Adding or moving a draw changes all the inputs after it.
// Each test makes its own Fuzzer, so neither test shifts the other's sequence.
class Fuzzer {
public:
    Fuzzer() : mRandom(environmentNumber("ZKT_FUZZ_SEED", 20261214u)) {}

    // The result lies in 0 to limit - 1. A limit of 0 returns 0 without a modulo by zero and
    // without using up a random number.
    size_t below(size_t limit) { return limit == 0 ? 0 : size_t(mRandom() % limit); }
    // A text of tokens from the list, joined by random separators, with the
    // odd random byte.
    std::string tokens(const std::vector<std::string>& words, size_t count) {
        static const char* const separators[] = {" ", ",", "", "  ", ";", "\n", "\t"};
        std::string text;
        for (size_t i = 0; i < count; ++i) {
            // About one token in twelve becomes a raw byte from 1 to 255. Zero is left out because
            // the description text later goes through c_str(), which would cut it off at that
            // byte.
            if (below(12) == 0)
                text += char(1 + below(255));
            else
                text += words[below(words.size())];
            text += separators[below(sizeof(separators) / sizeof(separators[0]))];
        }
        return text;
    }
    // Flips, drops and copies bytes of a text.
    std::string mutate(std::string text) {
        // Between one and eight edits, so most of a long text survives and deeper reading code is
        // still reached. The loop ends early if erasing empties the text, which keeps
        // below(text.size()) a valid position.
        const size_t edits = 1 + below(8);
        for (size_t i = 0; i < edits && !text.empty(); ++i) {
            const size_t at = below(text.size());
            switch (below(4)) {
            // Unlike tokens(), this can write a zero byte.
            case 0: text[at] = char(below(256)); break;
            // erase stops at the end of the text, so a length running past it needs no check.
            case 1: text.erase(at, 1 + below(16)); break;
            // substr makes its own copy of 0 to 31 bytes first, so source and insertion point may
            // overlap. The start is always inside the text, which keeps substr from throwing.
            case 2: text.insert(at, text.substr(below(text.size()), below(32))); break;
            // These characters shape tags, quotes, description pairs and numbers. The literal
            // holds 11 of them, and the limit has to change with it.
            default: text.insert(at, 1, "<>\"=;/ .#-e"[below(11)]); break;
            }
        }
        return text;
    }

private:
    std::mt19937 mRandom;
};

// Plain numbers are mixed with broken ones and with values at the edge of float. 1e38 and -3e38
// both fit, yet their difference of 4e38 does not, and 1e999 is too large even for a double.
const std::vector<std::string> NUMBERS = {"0",     "1",  "-2.5", "10", "1e38", "-3e38", "1e999", "nan",
                                          "inf",   "-0", ".5",   "7.", "e",    "--1",  "0x10",  "99999999999"};

bool isFinite(const Ogre::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Every mutated file starts from this text, so an element kind missing here is hardly ever
// exercised. Entries refer to each other by name: wall1 uses template w, which names mesh set s,
// which lists mesh m twice. A single edit to a name can therefore leave a reference hanging. Decal
// template d even names itself as its base, to try a reference that loops.
const char* const SEED_MAP =
    "<?xml version=\"1.0\"?>\n<svg xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\">\n"
    "<g inkscape:label=\"materials\" transform=\"translate(5,5)\">\n"
    "<rect id=\"general\" inkscape:label=\"#general\" x=\"1\" y=\"2\" width=\"3\" height=\"4\">\n"
    "<desc>name=Fuzz;description=seed;visible_in_menu=1;flip=1;day_color=fill</desc></rect>\n"
    "<rect id=\"m1\" inkscape:label=\"material\" style=\"fill:#102030\"><desc>name=b;detail_texture=d.png;"
    "1st_floor_1=f.png;color=fill;roof_texture_atlas_cell=9 9 16 16 0.5;create_pipe=no</desc></rect>\n"
    "<rect inkscape:label=\"material\"><desc>type=tree;name=t;detail_texture=d.png;foliage_index=2</desc></rect>\n"
    "<rect inkscape:label=\"mesh_template\"><desc>name=m;texture7=a;alpha_blend3=1;collision_model_size=1 2 3"
    "</desc></rect>\n"
    "<rect inkscape:label=\"mesh_set_template\"><desc>name=s;mesh=m;mesh=m</desc></rect>\n"
    "<rect inkscape:label=\"wall_template\"><desc>name=w;depth=-1;separator_height=3;mesh_set_template=s"
    "</desc></rect>\n"
    "<rect inkscape:label=\"wall_template\"><desc>name=v;height=2</desc></rect>\n"
    "<rect inkscape:label=\"texture_groups\"><desc>roof = 1,2 3,4</desc></rect>\n"
    "<rect inkscape:label=\"building_style\"><desc>name=a;sequence=x,y</desc></rect>\n"
    "<rect inkscape:label=\"decal_template\"><desc>name=d;base_template=d;texture0_rect=0 0 1 1</desc></rect>\n"
    "<rect inkscape:label=\"post_template\"><desc>name=p;cord_offset2=0 1 0</desc></rect>\n"
    "<rect inkscape:label=\"rock_config\"><desc>name=r;rock_mesh_set=s</desc></rect>\n"
    "<rect id=\"t1\" inkscape:label=\"terrain_layer\"><desc>index=2;texture=a.png;scale=1 2;outline_color=fill;"
    "auto_decoration_texture_atlas_cell=1 1 16 16 0.1</desc></rect>\n"
    "<rect id=\"s1\" inkscape:label=\"surface_config\" style=\"fill:#102030\"><desc>index=1;friction=0.5;"
    "color=fill;step_sound=3;tag=mud</desc></rect></g>\n"
    "<g inkscape:label=\"layer1\"><g inkscape:label=\"objects\" transform=\"translate(1,2)\">\n"
    "<path id=\"wall1\" d=\"m 0,0 10,0 c 1,1 2,2 3,3 z\"><desc>template=w;merge=1</desc></path>\n"
    "<path id=\"wall2\" d=\"M 16,6 L 30,0\"><desc>template=v;merge=1;separator_at_start=0</desc></path>\n"
    "<path id=\"wall3\" inkscape:label=\"wall\" d=\"M 0,90 L 30,90 30,120\"><desc>template=v;closed=1;"
    "can_go_around_end=0</desc></path>\n"
    "<path id=\"avoid1\" d=\"M 0,0 L 20,0 20,20\"/>\n"
    "<rect id=\"building1\" x=\"100\" y=\"100\" width=\"9\" height=\"4\"><desc>material=b;height=5;"
    "roof_type=flat</desc></rect>\n"
    "<rect id=\"rock1\" x=\"120\" y=\"100\" width=\"4\" height=\"4\"/>\n"
    "<rect id=\"crate1\" x=\"140\" y=\"100\" width=\"2\" height=\"2\" transform=\"rotate(20)\"/>\n"
    "<rect id=\"container1\" x=\"160\" y=\"100\" width=\"12\" height=\"6\"/>\n"
    "<rect id=\"mesh_set1\" x=\"180\" y=\"100\" width=\"2\" height=\"2\"><desc>template=s</desc></rect>\n"
    "<rect id=\"mesh1\" x=\"200\" y=\"100\" width=\"2\" height=\"2\"><desc>template=m;offset=0 2 0;"
    "appear_as_wall=1</desc></rect>\n"
    "<rect id=\"sign1\" x=\"220\" y=\"100\" width=\"4\" height=\"1\"><desc>mode=stand;rect=0 0 1 1"
    "</desc></rect>\n"
    "<rect id=\"ladder1\" x=\"240\" y=\"100\" width=\"1\" height=\"1\"/>\n"
    "<rect id=\"spawn1\" x=\"260\" y=\"100\" width=\"1\" height=\"1\"><desc>type=vehicle;key=a;tag=b"
    "</desc></rect>\n"
    "<rect id=\"rack1\" inkscape:label=\"weapon_rack\" x=\"280\" y=\"100\" width=\"1\" height=\"1\">"
    "<desc>type=stash</desc></rect>\n"
    "<rect id=\"hitbox1\" x=\"300\" y=\"100\" width=\"10\" height=\"10\"/>\n"
    "<rect id=\"network_resolver1\" x=\"320\" y=\"100\" width=\"10\" height=\"10\"><desc>step=2</desc>"
    "</rect>\n"
    "<rect id=\"generic_node1\" x=\"340\" y=\"100\" width=\"1\" height=\"1\"><desc>tag=x</desc></rect>\n"
    "<rect id=\"boundary1\" x=\"360\" y=\"100\" width=\"10\" height=\"1\"/>\n"
    "<rect id=\"decal1\" x=\"380\" y=\"100\" width=\"3\" height=\"3\"><desc>template=d;texture=a.png"
    "</desc></rect>\n"
    "<rect id=\"tree1\" x=\"400\" y=\"100\" width=\"8\" height=\"1\"><desc>mode=fallen</desc></rect>\n"
    "<rect id=\"rect9\" x=\"420\" y=\"100\" width=\"1\" height=\"1\"><desc>height=6</desc></rect>\n"
    "<path id=\"post1\" d=\"M 100,140 L 120,140 120,160\"><desc>post_template=p</desc></path>\n"
    "<path id=\"generic_node2\" d=\"M 100,180 L 120,180 m 5,5 l 1,1\"><desc>tag=y</desc></path>\n"
    "<g id=\"deck1\" transform=\"rotate(30)\"><path id=\"platform_s\" d=\"M 0,40 L 20,40 40,40\"><desc>"
    "type=deck_start;height=2;wall_template=v;no_collision_side1</desc></path>\n"
    "<path id=\"platform_e\" d=\"M 0,60 L 20,60 40,60\"><desc>type=end;wall_merge=1</desc></path></g>\n"
    "<g id=\"bridge1\"><path id=\"platform_a\" d=\"M 60,40 L 70,40\"><desc>type=start;mode=bridge;"
    "wall_template=v</desc></path><path id=\"platform_b\" d=\"M 60,80 L 70,80\"><desc>type=end</desc></path>"
    "</g></g></g>\n"
    "<g inkscape:label=\"layer2.night\"><g/></g><g inkscape:label=\"bases\" transform=\"translate(3,4)\">\n"
    "<rect id=\"base1\" x=\"380\" y=\"580\" width=\"40\" height=\"40\"><desc>name=A;faction_index=0</desc></rect></g>\n"
    "<g inkscape:label=\"road\"><path id=\"navigation1\" d=\"M 10,10 L 90,10 30,70\"/>\n"
    "<path id=\"dot1\" d=\"m 0,0 8,0\"/></g></svg>\n";

}  // namespace

// Nothing here catches exceptions, so a reader that throws on bad input fails the test, unlike the
// whole-file test below where a TextException is accepted.
TEST(SvgFuzz, ElementReadersSurviveRandomInput) {
    LogCapture capture;
    Fuzzer fuzzer;
    const uint32_t iterations = environmentNumber("ZKT_FUZZ_ITERATIONS", 3000u);
    std::vector<std::string> pathWords = NUMBERS;
    // The 13 extra words join 16 numbers, so commands often get too few or too many arguments.
    // Repeating 1e38,1e38 after a relative l adds up: four steps reach 4e38, beyond the float
    // maximum of about 3.4e38.
    for (const char* command : {"M", "m", "L", "l", "C", "c", "z", "H", "v", "A", "1,2", "-3,4", "1e38,1e38"})
        pathWords.push_back(command);
    std::vector<std::string> transformWords = NUMBERS;
    for (const char* word : {"matrix(", "rotate(", "translate(", "scale(", ")", "(", ","})
        transformWords.push_back(word);
    // Keys, separators and values are drawn alike, so pairs come out without a key, a value or an
    // equals sign. The list serves both the style attribute and the description.
    const std::vector<std::string> descWords = {
        "name", "=", "Name", "visible_in_menu", "description", "roof_texture", "roof_cutout_texture_channel",
        "roof_texture_atlas_cell", "roof_texture_rect", "roof_cutout_texture_scale", "1 2 3 4", "9 9 16 16",
        "maybe", "fill:", "stroke:", "#", "#ff", "#12345678"};

    for (uint32_t i = 0; i < iterations; ++i) {
        // Building the element in memory skips the XML parser, so text that would make a file
        // unparsable still reaches the readers.
        TiXmlElement element("path");
        element.SetAttribute("d", fuzzer.tokens(pathWords, fuzzer.below(40)));
        element.SetAttribute("transform", fuzzer.tokens(transformWords, fuzzer.below(10)));
        for (const char* name : {"x", "y", "width", "height"})
            element.SetAttribute(name, NUMBERS[fuzzer.below(NUMBERS.size())]);
        element.SetAttribute("style", fuzzer.tokens(descWords, fuzzer.below(6)));
        const std::string descText = fuzzer.tokens(descWords, fuzzer.below(12));
        TiXmlElement desc("desc");
        // InsertEndChild stores a copy, so the text must go into desc before desc goes into
        // element. A later change to desc would not show up there.
        desc.InsertEndChild(TiXmlText(descText.c_str()));
        element.InsertEndChild(desc);

        PolylineList list;
        // The last argument runs over -1, 0, 1, 2 and 3. The cast comes before the subtraction
        // because below() is unsigned and 0 - 1 would wrap to a huge value.
        readPath(&element, list, float(fuzzer.below(5)) - 1.0f);
        for (const Polyline& line : list) {
            for (const Ogre::Vector3& point : line)
                ASSERT_TRUE(isFinite(point)) << element.Attribute("d");
        }

        Ogre::Vector3 centre;
        Ogre::Vector3 size;
        Ogre::Quaternion orientation;
        // The checks follow whatever the attributes held, so centre and size must come out finite
        // even for a width of nan or 1e999.
        readRect(&element, centre, size, orientation);
        ASSERT_TRUE(isFinite(centre));
        ASSERT_TRUE(isFinite(size));

        // From here on no result is checked; the calls only have to return.
        readSvgColour(fuzzer.below(2) ? "fill" : "stroke", &element);
        std::string value;
        readDescPairs(&element, "name", value);
        Ogre::Vector4 rect;
        readDescVector4(&element, "roof_texture_rect", rect);
        std::vector<std::string> values;
        readDescValues(&element, "name", values);
        float height = 0.0f;
        readDescHeight(&element, height);
        // One set takes all the items of a description, so repeated and conflicting keys meet
        // values stored earlier.
        TextureSet set;
        for (const std::string& item : splitDescItems(descText))
            readTextureSetKey("roof_", item, set);
        MapInfo info;
        readMapInfoDesc(descText, info);
        seedRandomFromId(descText);
    }
}

// Map files loaded into one game before a fresh one takes over.
const uint32_t GAME_REUSE_FILES = 200;

TEST(SvgFuzz, MutatedMapFilesLoadOrStopCleanly) {
    LogCapture capture;
    TempFolder folder;
    Fuzzer fuzzer;
    std::unique_ptr<Game> game;
    // A tenth of the count, as each pass loads a whole map. The default 3000 gives 300 passes,
    // served by two games: passes 0 to 199 and 200 to 299.
    const uint32_t iterations = environmentNumber("ZKT_FUZZ_ITERATIONS", 3000u) / 10;
    const std::string path = folder.file("objects.svg");
    for (uint32_t i = 0; i < iterations; ++i) {
        // What the loads add up in one game would make a long run's time
        // grow faster than its count.
        if (i % GAME_REUSE_FILES == 0) {
            game = std::make_unique<Game>(nullptr);
            // Walls and platforms stand on terrain.
            GameTestAccess::buildFlatGrid(*game, 1024.0f, 0.0f);
        }
        // The seed is copied for each call, so edits do not pile up from pass to pass.
        folder.write("objects.svg", fuzzer.mutate(SEED_MAP));
        // This call stands outside the try block, so it must cope with files that the full load
        // rejects.
        WorldLoader::loadMapInfo(path);
        WorldLoader loader;
        loader.attach(game.get());
        RoadNetwork network;
        // The game only borrows this local network, which ends with the pass.
        GameTestAccess::roadNetwork(*game) = &network;
        try {
            // If this throws, load() is skipped for the file.
            loader.loadTerrainLayers(path);
            loader.load(path, false);
        } catch (const TextException&) {
            // A file without its svg element, a broken template or a base
            // outside the world stops the load on purpose.
        }
        // Reached after a finished load and after a caught TextException, so the game holds no
        // pointer to the network once it is destroyed.
        GameTestAccess::roadNetwork(*game) = nullptr;
    }
    // The registry is not reached through the game, so it is emptied separately to keep surfaces
    // from these files out of later tests.
    clearSurfaceRegistry();
}
