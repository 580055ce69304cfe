/*
 * Runs small SVG fragments through the readers and checks the geometry, desc values, colours and
 * random seeds that come out. Most tests walk a table of cases: each case becomes a Fragment, its
 * element goes to one reader, and the output arguments or return value are compared. Rects come
 * out at half their SVG numbers with y as z, while path points keep their numbers. The seeding
 * test works on two shared random generators and so sets their state itself before comparing
 * draws.
 */
#include "maploader/SvgReaders.h"

#include "core/RandomGenerator.h"
#include "maploader/MapTemplates.h"
#include "tests/support/LogCapture.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

using TestSupport::LogCapture;

namespace {

// The root element of a small SVG fragment.
class Fragment {
public:
    explicit Fragment(const std::string& xml) { document.Parse(xml.c_str()); }
    // The document owns the parsed tree, so this pointer holds only while the Fragment lives.
    const TiXmlElement* element() const { return document.RootElement(); }

private:
    TiXmlDocument document;
};

// These checks are not fatal and report a failure at the lines below, so looping callers set
// SCOPED_TRACE to name the case.
void expectVector(const Ogre::Vector3& actual, const Ogre::Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// The text goes in unescaped and must hold no angle bracket or ampersand.
std::string descElement(const std::string& text) { return "<rect><desc>" + text + "</desc></rect>"; }

}  // namespace

// The transform acts on the halved centre: translate(10,20) adds (5, 0, 10), and rotate(90) turns
// x 2.5, z 1 into x -1, z 2.5. The pivot in rotate(90,100,100) changes nothing. For
// matrix(0,2,-2,0,0,0), x becomes -2 * 1 and z becomes 2 * 2.5.
TEST(SvgReaders, RectCentreSizeAndTransforms) {
    struct Case {
        std::string transform;
        Ogre::Vector3 centre;
    };
    const Case cases[] = {
        {"", Ogre::Vector3(2.5f, 0.0f, 1.0f)},
        {"rotate(90)", Ogre::Vector3(-1.0f, 0.0f, 2.5f)},
        {"rotate(90,100,100)", Ogre::Vector3(-1.0f, 0.0f, 2.5f)},
        {"translate(10,20)", Ogre::Vector3(7.5f, 0.0f, 11.0f)},
        // A number left out reads as 0.
        {"translate(10)", Ogre::Vector3(7.5f, 0.0f, 1.0f)},
        {"scale(2)", Ogre::Vector3(5.0f, 0.0f, 2.0f)},
        // A matrix of scale 0 keeps the identity and scales the centre to 0.
        {"matrix(0,0,0,0,4,6)", Ogre::Vector3(2.0f, 0.0f, 3.0f)},
        {"matrix(0,2,-2,0,0,0)", Ogre::Vector3(-2.0f, 0.0f, 5.0f)},
        // Unknown or malformed functions write nothing.
        {"skewX(30)", Ogre::Vector3(2.5f, 0.0f, 1.0f)},
        {"translate(10,20", Ogre::Vector3(2.5f, 0.0f, 1.0f)},
        {")translate(", Ogre::Vector3(2.5f, 0.0f, 1.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transform);
        Fragment rect("<rect x=\"0\" y=\"0\" width=\"10\" height=\"4\" transform=\"" + c.transform + "\"/>");
        Ogre::Vector3 centre;
        Ogre::Vector3 size;
        Ogre::Quaternion orientation;
        readRect(rect.element(), centre, size, orientation);
        expectVector(centre, c.centre);
        // The size stays that of the untransformed rect, even under scale(2).
        expectVector(size, Ogre::Vector3(5.0f, 0.0f, 2.0f));
    }
}

// Words such as nan, inf and junk read as 0, while 1e999 has to end as a finite number. Starting
// from 9 shows that the outputs are really written.
TEST(SvgReaders, RectWithUnreadableAttributesIsEmptyGeometry) {
    Fragment rect("<rect x=\"nan\" width=\"inf\" height=\"1e999\" y=\"junk\"/>");
    Ogre::Vector3 centre(9.0f, 9.0f, 9.0f);
    Ogre::Vector3 size(9.0f, 9.0f, 9.0f);
    Ogre::Quaternion orientation;
    readRect(rect.element(), centre, size, orientation);
    // Numbers beyond a float stop at its limit.
    EXPECT_EQ(centre.x, 0.0f);
    EXPECT_EQ(size.x, 0.0f);
    EXPECT_TRUE(std::isfinite(centre.z));
    EXPECT_TRUE(std::isfinite(size.z));
}

// The return value is true when a letter without handling of its own turned up, such as z or H. A
// positive step adds points along straight lines; -1 leaves the path's own points. Lower-case
// commands count from the last point, so "m 5,5" after (10, 0, 0) opens a new polyline at (15, 0,
// 5). In "junk,3" the readable 3 is lost along with the junk.
TEST(SvgReaders, PathPolylines) {
    using Points = std::vector<Ogre::Vector3>;
    struct Case {
        std::string data;
        float step;
        std::vector<Points> polylines;
        bool unhandled;
    };
    // The cubics of length 11 get 5 equal steps of the curve parameter, not of the length: at t =
    // 0.2 the point lies at 11 * (3 * 0.04 - 2 * 0.008) = 1.144.
    const Case cases[] = {
        {"m 0,0 10,0", 2.0f,
         {{{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {6, 0, 0}, {8, 0, 0}, {10, 0, 0}}}, false},
        {"m 0,0 10,0", -1.0f, {{{0, 0, 0}, {10, 0, 0}}}, false},
        {"m 0,0 10,0 m 5,5 1,0", -1.0f, {{{0, 0, 0}, {10, 0, 0}}, {{15, 0, 5}, {16, 0, 5}}}, false},
        // "M" continues the polyline.
        {"M 0,0 L 10,0 M 20,0", -1.0f, {{{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}}, false},
        {"M 1,1 2,2 l 1,0 3,0", -1.0f, {{{1, 0, 1}, {2, 0, 2}, {3, 0, 2}, {6, 0, 2}}}, false},
        // A gap shorter than two steps gets no sampled point.
        {"M 0,0 L 3.9,0", 2.0f, {{{0, 0, 0}, {3.9f, 0, 0}}}, false},
        // A letter without handling of its own repeats the previous command
        // with the pair (0, 0); so does a trailing blank.
        {"m 0,0 10,0 z", -1.0f, {{{0, 0, 0}, {10, 0, 0}, {10, 0, 0}}}, true},
        {"m 0,0 10,0 ", -1.0f, {{{0, 0, 0}, {10, 0, 0}, {10, 0, 0}}}, false},
        {"M 5,5 L", -1.0f, {{{5, 0, 5}, {0, 0, 0}}}, false},
        {"M 0,0 H 10", -1.0f, {{{0, 0, 0}, {10, 0, 0}}}, true},
        // A straight cubic 11 long, sampled every 2 (the default for curves).
        {"m 0,0 c 0,0 11,0 11,0", -1.0f,
         {{{0, 0, 0}, {1.144f, 0, 0}, {3.872f, 0, 0}, {7.128f, 0, 0}, {9.856f, 0, 0}, {11, 0, 0}}}, false},
        {"m 0,0 c 0,0 11,0 11,0", 0.0f,
         {{{0, 0, 0}, {1.144f, 0, 0}, {3.872f, 0, 0}, {7.128f, 0, 0}, {9.856f, 0, 0}, {11, 0, 0}}}, false},
        {"M 0,0 C 0,0 0,0 1,0", 5.0f, {{{0, 0, 0}, {1, 0, 0}}}, false},
        {"", 2.0f, {}, false},
        {"m junk,3 1,x", -1.0f, {{{0, 0, 0}, {1, 0, 0}}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        Fragment path("<path d=\"" + c.data + "\"/>");
        PolylineList list;
        EXPECT_EQ(readPath(path.element(), list, c.step), c.unhandled);
        // The size checks are fatal because the loops below index both lists.
        ASSERT_EQ(list.size(), c.polylines.size());
        for (size_t i = 0; i < list.size(); ++i) {
            ASSERT_EQ(list[i].size(), c.polylines[i].size()) << "polyline " << i;
            for (size_t j = 0; j < list[i].size(); ++j) {
                expectVector(list[i][j], c.polylines[i][j]);
            }
        }
    }
}

// The offset is added unhalved, unlike for rects, and reaches polylines that were in the list
// before the call: (100, 0, 100) moves to (110, 0, 120). A translation given as a matrix is
// ignored.
TEST(SvgReaders, PathTakesOnlyATranslationAndMovesTheWholeList) {
    struct Case {
        std::string transform;
        Ogre::Vector3 offset;
    };
    const Case cases[] = {
        {"translate(10,20)", Ogre::Vector3(10, 0, 20)},
        {"rotate(90)", Ogre::Vector3::ZERO},
        {"scale(3)", Ogre::Vector3::ZERO},
        {"matrix(1,0,0,1,5,6)", Ogre::Vector3::ZERO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transform);
        Fragment path("<path transform=\"" + c.transform + "\" d=\"M 1,2 3,4\"/>");
        PolylineList list{{Ogre::Vector3(100, 0, 100)}};
        readPath(path.element(), list, -1.0f);
        ASSERT_EQ(list.size(), 2u);
        expectVector(list[0][0], Ogre::Vector3(100, 0, 100) + c.offset);
        expectVector(list[1][0], Ogre::Vector3(1, 0, 2) + c.offset);
        expectVector(list[1][1], Ogre::Vector3(3, 0, 4) + c.offset);
    }
}

TEST(SvgReaders, AbsurdCoordinatesNeitherExhaustMemoryNorBecomeInfinite) {
    LogCapture capture;
    Fragment path("<path d=\"M 0,0 3e38,0 -3e38,0 1e999,5\"/>");
    PolylineList list;
    readPath(path.element(), list, 1.0f);
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0].size(), 4u);
    expectVector(list[0][3], Ogre::Vector3(0, 0, 0));
    EXPECT_TRUE(capture.containsText("WARNING, path too long to sample"));

    // Sums that overflow stop at the largest float.
    Fragment relative("<path transform=\"translate(3e38,0)\" d=\"m 3e38,0 3e38,0\"/>");
    // readPath appends, so the first path's points must go before the count is checked.
    list.clear();
    readPath(relative.element(), list, -1.0f);
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0].size(), 2u);
    EXPECT_EQ(list[0][1].x, FLT_MAX);
}

// An item matches when its lower-cased key begins with the requested key, and the first match
// wins: "height" takes 2 from height_offset because that item stands before height=5. An item
// without "=" yields its own text, and an empty key matches nothing.
TEST(SvgReaders, DescPairsMatchLowerCasePrefixesInOrder) {
    struct Case {
        std::string text;
        std::string key;
        std::string expected;
    };
    const Case cases[] = {
        {"Name=a; name=b", "name", "a"},
        {"Name=a; name=b", "nam", "a"},
        {"capturable", "capturable", "capturable"},
        {"height_offset=2;height=5", "height", "2"},
        {" ; ;type = big tree ;", "type", "big tree"},
        {"a=1", "", "unchanged"},
        {"other=1", "name", "unchanged"},
        {"", "name", "unchanged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.key);
        Fragment element(descElement(c.text));
        std::string value = "unchanged";
        readDescPairs(element.element(), c.key, value);
        EXPECT_EQ(value, c.expected);
    }
    std::string value = "unchanged";
    Fragment noDesc("<rect/>");
    readDescPairs(noDesc.element(), "name", value);
    readDescPairs(nullptr, "name", value);
    EXPECT_EQ(value, "unchanged");
}

// Each variable starts at a value that a failed parse must leave alone. "count" does not hit
// bad_count, since keys are compared from their start.
TEST(SvgReaders, TypedDescReadersKeepTheValueUnlessTheKeyParses) {
    Fragment element(descElement("count=7; bad_count=x; flag=maybe; on=1; size=1 2 3; short=1 2; rect=1 2 3 4; weight=0.5"));
    int32_t count = 3;
    int32_t badCount = 3;
    int32_t missing = 3;
    readDescInt(element.element(), "count", count);
    readDescInt(element.element(), "bad_count", badCount);
    readDescInt(element.element(), "missing", missing);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(badCount, 3);
    EXPECT_EQ(missing, 3);

    bool flag = true;
    bool on = false;
    readDescBool(element.element(), "flag", flag);
    readDescBool(element.element(), "on", on);
    EXPECT_TRUE(flag);
    EXPECT_TRUE(on);

    Ogre::Vector3 size(9, 9, 9);
    Ogre::Vector3 shortVector(9, 9, 9);
    Ogre::Vector4 rect;
    float r = 0.0f;
    readDescVector3(element.element(), "size", size);
    readDescVector3(element.element(), "short", shortVector);
    readDescVector4(element.element(), "rect", rect);
    readDescReal(element.element(), "weight", r);
    EXPECT_EQ(size, Ogre::Vector3(1, 2, 3));
    // Two numbers make no vector, and none of the components is overwritten.
    EXPECT_EQ(shortVector, Ogre::Vector3(9, 9, 9));
    EXPECT_EQ(rect, Ogre::Vector4(1, 2, 3, 4));
    EXPECT_FLOAT_EQ(r, 0.5f);
}

// One set collects the items in turn. "roof_texture" also begins roof_texture_rect and
// roof_texture_scale, so trying the short key first would overwrite "a.png" with numbers.
TEST(SvgReaders, TextureSetKeysLongestFirst) {
    struct Case {
        std::string item;
        bool handled;
    };
    const Case cases[] = {
        {"roof_texture=a.png", true},
        {"Roof_Texture_Rect=0 0 0.5 0.25", true},
        {"roof_texture_scale=3 4", true},
        {"roof_cutout_texture=c.png", true},
        {"roof_cutout_texture_scale=2 2", true},
        {"roof_cutout_texture_channel=2", true},
        {"socle_texture=s.png", false},
        {"roof_colour=1 0 0", false},
    };
    TextureSet set;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(readTextureSetKey("roof_", c.item, set), c.handled);
    }
    EXPECT_EQ(set.texture, "a.png");
    EXPECT_EQ(set.rect, Ogre::Vector4(0, 0, 0.5f, 0.25f));
    EXPECT_EQ(set.scale, Ogre::Vector2(3, 4));
    EXPECT_EQ(set.cutoutTexture, "c.png");
    EXPECT_EQ(set.cutoutScale, Ogre::Vector2(2, 2));
    // Channels count from 0, so 2 sets the third component; a number past 3, such as 7 below,
    // gives all zeros.
    EXPECT_EQ(set.cutoutChannel, Ogre::Vector4(0, 0, 1, 0));

    // The first two numbers pick a cell and the last two give the grid: cell (1, 0) of 2 by 2
    // spans 0.5 to 1 and 0 to 0.5.
    readTextureSetKey("roof_", "roof_texture_atlas_cell=1 0 2 2", set);
    EXPECT_EQ(set.rect, Ogre::Vector4(0.5f, 0, 1, 0.5f));
    EXPECT_EQ(readTextureChannel("c=3"), Ogre::Vector4(0, 0, 0, 1));
    EXPECT_EQ(readTextureChannel("c=7"), Ogre::Vector4::ZERO);
}

// Hex pairs are divided by 256, so ff never reaches a full 1. A name that is itself a # colour is
// read directly and needs no element.
TEST(SvgReaders, ColoursTextsAndKinds) {
    Fragment styled("<path style=\"fill:#ff0000;stroke:#0000ff\"/>");
    Fragment hidden("<path style=\"fill:#ff0000; stroke:#0000ff\"/>");
    EXPECT_EQ(readSvgColour("fill", styled.element()), Ogre::ColourValue(255.0f / 256.0f, 0, 0, 1));
    EXPECT_EQ(readSvgColour("stroke", styled.element()), Ogre::ColourValue(0, 0, 255.0f / 256.0f, 1));
    // The items are not trimmed: a blank hides the entry.
    EXPECT_EQ(readSvgColour("stroke", hidden.element()), Ogre::ColourValue::White);
    EXPECT_EQ(readSvgColour("stroke", Fragment("<path/>").element()), Ogre::ColourValue::White);
    EXPECT_EQ(readSvgColour("#00ff00", nullptr), Ogre::ColourValue(0, 255.0f / 256.0f, 0, 1));

    EXPECT_EQ(textBeforeDelimiter("name = a b", "="), "name");
    // A delimiter at the very start cuts nothing off.
    EXPECT_EQ(textBeforeDelimiter("=a", "="), "=a");
    EXPECT_EQ(textBeforeDelimiter(" plain ", "="), "plain");

    EXPECT_TRUE(nameContainsKind("crate", "grenadecrate12", ""));
    EXPECT_TRUE(nameContainsKind("tree", "rect12", "big tree"));
    EXPECT_FALSE(nameContainsKind("tree", "rect12", "Tree"));
}

// The seed is the sum of the characters: "a" is 97 and "01" is 48 + 49 = 97, so both ids give the
// same draws.
TEST(SvgReaders, SeedingFromAnIdSeedsBothGeneratorsAlike) {
    // Draws alternate between the generators, so after a common seed entries 0 and 1 must be
    // equal.
    auto draws = []() {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < 3; ++i) {
            out.push_back(randomInt());
            out.push_back(auxRandomInt());
        }
        return out;
    };
    seedRandomFromId("a");
    const std::vector<int32_t> fromA = draws();
    seedRandomFromId("01");
    EXPECT_EQ(draws(), fromA);
    EXPECT_EQ(fromA[0], fromA[1]);
    EXPECT_EQ(fromA[2], fromA[3]);

    // A byte above 127 counts negative: the sum of "\xff" and "b" is 97.
    seedRandomFromId(std::string("\xff") + "b");
    EXPECT_EQ(draws(), fromA);

    seedRandom(5);
    seedAuxRandom(6);
    // An empty id must not reseed, so the next draws have to match those of copies taken before
    // the call.
    const RandomGenerator globalBefore = globalRandomGenerator();
    const RandomGenerator auxBefore = auxRandomGenerator();
    seedRandomFromId("");
    RandomGenerator globalCopy = globalBefore;
    RandomGenerator auxCopy = auxBefore;
    EXPECT_EQ(randomInt(), globalCopy.randomInt());
    EXPECT_EQ(auxRandomInt(), auxCopy.randomInt());
}
