/*
 * Reads the SVG elements of a map into geometry and settings: transforms, rects, colours, path
 * data and the semicolon-separated items of an element's desc text. readPath runs a command loop
 * over the "d" attribute and keeps its state in a PathReader, whose current polyline gives
 * relative commands their starting point and collects points until a relative move or the end of
 * the data. SVG's y becomes z, and y stays 0. The desc readers share readDescText and
 * splitDescItems and leave the caller's value as it was when the key is absent.
 */
#include "maploader/SvgReaders.h"

#include "core/Log.h"
#include "core/RandomGenerator.h"
#include "core/StringUtil.h"
#include "core/TextConverter.h"
#include "core/XmlUtil.h"
#include "maploader/MapTemplates.h"

#include <OgreMath.h>
#include <OgreString.h>
#include <OgreStringConverter.h>

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <sstream>

namespace {

// Applies when the caller passes a step of 0 or less: straight segments then get no extra points,
// but curves are still split.
const float DEFAULT_CURVE_STEP = 2.0f;
// Chords cut across bends, so the length summed from them comes out slightly short on a curve.
const int32_t CURVE_LENGTH_CHORDS = 20;
// Sampled points one path may add between its drawn points. Far above any
// real map (a road across the largest map sampled every 2 units needs about
// a thousand); it keeps an absurd coordinate from exhausting memory.
const double MAX_PATH_SAMPLES = 1 << 20;

// Sums and products of numbers that each fit a float can still overflow;
// geometry handed on stays finite (NaN reads as 0, infinities stop at the
// largest float).
float clampFinite(float value) {
    // Needs its own test: every comparison with NaN is false, so the min below would turn NaN into
    // FLT_MAX instead of 0.
    if (std::isnan(value))
        return 0.0f;
    return std::max(-FLT_MAX, std::min(FLT_MAX, value));
}

Ogre::Vector3 finitePoint(const Ogre::Vector3& point) {
    return Ogre::Vector3(clampFinite(point.x), clampFinite(point.y), clampFinite(point.z));
}

float readNumberAttribute(const TiXmlElement* element, const char* name) {
    const char* text = element->Attribute(name);
    float value = 0.0f;
    if (!text || !TextConverter::tryParseReal(std::string(text), value))
        return 0.0f;
    return value;
}

// The path data under reading: the stream of its "d" text, the polyline
// being drawn and what sampling may still add.
struct PathReader {
    explicit PathReader(const std::string& data, float sampleStep) : stream(data), step(sampleStep) {}

    // Before the first point the origin stands in, so a relative command there acts like an
    // absolute one.
    Ogre::Vector3 lastPoint() const { return current.empty() ? Ogre::Vector3::ZERO : current.back(); }
    std::string nextToken() {
        std::string token;
        // A token ends at whitespace, so a pair such as "10,20" is one token. At the end of the
        // data the token is empty, which readCoordinatePair turns into 0, 0.
        stream >> token;
        return token;
    }
    Ogre::Vector3 nextPair() {
        float x = 0.0f;
        float z = 0.0f;
        readCoordinatePair(nextToken(), x, z);
        return Ogre::Vector3(x, 0.0f, z);
    }
    // Whether n - 1 more sampled points fit; n is computed in double so that
    // a huge or infinite length cannot overflow it.
    bool takeSamples(double n) {
        // All segments of a path draw on one budget. A refusal takes nothing from it, so a shorter
        // segment later on may still be sampled.
        if (n - 1.0 <= samplesLeft) {
            samplesLeft -= n - 1.0;
            return true;
        }
        if (!limitWarned) {
            log("WARNING, path too long to sample, drawn points only");
            limitWarned = true;
        }
        return false;
    }

    std::istringstream stream;
    float step;
    Polyline current;
    double samplesLeft = MAX_PATH_SAMPLES;
    bool limitWarned = false;
};

// Appends the point, after the evenly spaced points of the segment from the
// current point when the step asks for them.
void appendSampled(PathReader& reader, const Ogre::Vector3& point) {
    Polyline& line = reader.current;
    if (!line.empty() && reader.step > 0.0f) {
        // A copy, not a reference, because push_back below may reallocate the line.
        const Ogre::Vector3 last = line.back();
        // A distance of 7 with a step of 2 gives n = 3, hence two points between the ends, at 1/3
        // and 2/3 and about 2.33 apart. Rounding down keeps the spacing from falling below the
        // step.
        const double n = std::floor(double(last.distance(point)) / double(reader.step));
        if (n >= 2.0 && reader.takeSamples(n)) {
            // takeSamples has bounded n by now, so it fits the integer. Converting an infinite n
            // would be undefined.
            const int32_t count = int32_t(n);
            const Ogre::Vector3 delta = point - last;
            for (int32_t i = 1; i < count; ++i) {
                line.push_back(finitePoint(last + delta * (float(i) / float(count))));
            }
        }
    }
    line.push_back(finitePoint(point));
}

void lineToAbsolute(PathReader& reader) {
    const std::string token = reader.nextToken();
    if (isVerbose())
        logVerbose("pos string=" + token);
    float x = 0.0f;
    float z = 0.0f;
    readCoordinatePair(token, x, z);
    appendSampled(reader, Ogre::Vector3(x, 0.0f, z));
}

void lineToRelative(PathReader& reader) {
    const Ogre::Vector3 from = reader.lastPoint();
    appendSampled(reader, from + reader.nextPair());
}

// Pushes the point without sampling, since the way from the previous polyline to the new start is
// a jump and not a drawn segment.
void moveToRelative(PathReader& reader, const Ogre::Vector3& start) {
    reader.current.push_back(finitePoint(start + reader.nextPair()));
}

void curveTo(PathReader& reader, bool relative) {
    const Ogre::Vector3 p0 = reader.lastPoint();
    const Ogre::Vector3 offset = relative ? p0 : Ogre::Vector3::ZERO;
    // Separate statements fix the reading order; as arguments of a single call the pairs could be
    // taken from the stream in any order. In a relative curve all three count from p0, not from
    // one another.
    const Ogre::Vector3 p1 = reader.nextPair() + offset;
    const Ogre::Vector3 p2 = reader.nextPair() + offset;
    const Ogre::Vector3 p3 = reader.nextPair() + offset;

    double length = 0.0;
    Ogre::Vector3 previous = p0;
    for (int32_t j = 1; j <= CURVE_LENGTH_CHORDS; ++j) {
        const Ogre::Vector3 point = bezierPoint(p0, p1, p2, p3, float(j) / float(CURVE_LENGTH_CHORDS));
        length += double(previous.distance(point));
        previous = point;
    }
    // A step of 0 would divide by zero: it samples as the default does.
    const float step = reader.step > 0.0f ? reader.step : DEFAULT_CURVE_STEP;
    // A length of 9 with a step of 2 gives n = 4, so points at t = 0.25, 0.5 and 0.75. They are
    // even in t, not in distance.
    const double n = std::floor(length / double(step));
    if (n > 1.0 && reader.takeSamples(n)) {
        const int32_t count = int32_t(n);
        for (int32_t j = 1; j < count; ++j) {
            reader.current.push_back(finitePoint(bezierPoint(p0, p1, p2, p3, float(j) / float(count))));
        }
    }
    // Stands outside the condition, so a curve that is short or refused by takeSamples still ends
    // at p3.
    reader.current.push_back(finitePoint(p3));
}

// Numbers beyond a float would turn the geometry into infinities.
bool fitsFloat(double value) { return std::fabs(value) <= double(FLT_MAX); }

bool isPathBlank(int c) { return c != EOF && std::isspace(c); }

}  // namespace

// Writes just the outputs that the transform covers, so callers preset them. The matrix and rotate
// forms need the rotation pointer even for their other results; readPath passes only a
// translation, so for a path translate alone has an effect.
void readTransform(const TiXmlElement* element, Ogre::Matrix3* rotation, Ogre::Vector3* translation, float* scale) {
    const char* attribute = element ? element->Attribute("transform") : nullptr;
    if (!attribute || !*attribute)
        return;
    const std::string text(attribute);
    const size_t open = text.find('(');
    const size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return;
    const std::string name = text.substr(0, open);
    const std::string arguments = text.substr(open + 1, close - open - 1);
    const std::vector<Ogre::String> parts = Ogre::StringUtil::split(arguments, ",");
    // A number left out reads as 0, as SVG reads a missing translate value.
    auto number = [&parts](size_t index) {
        return index < parts.size() ? TextConverter::parseReal(parts[index], 0.0f) : 0.0f;
    };

    if (name == "matrix" && rotation) {
        // The first column is enough because the matrix is taken as a rotation with one uniform
        // scale. For example, matrix(0,2,-2,0,5,6) gives length 2, cosine 0, sine 1 and the
        // translation (5, 0, 6).
        const float a = number(0);
        const float b = number(1);
        const float length = std::sqrt(a * a + b * b);
        // A matrix of scale 0 has no direction: it keeps the identity.
        const float cosine = length > 0.0f ? a / length : 1.0f;
        const float sine = length > 0.0f ? b / length : 0.0f;
        makeYRotation(*rotation, cosine, sine);
        if (scale)
            *scale = length;
        if (translation)
            *translation = Ogre::Vector3(number(4), 0.0f, number(5));
    } else if (name == "rotate" && rotation) {
        const float angle = TextConverter::parseReal(arguments, 0.0f) * Ogre::Math::fDeg2Rad;
        makeYRotation(*rotation, std::cos(angle), std::sin(angle));
    } else if (name == "translate" && translation) {
        *translation = Ogre::Vector3(number(0), 0.0f, number(1));
    } else if (name == "scale" && scale) {
        *scale = number(0);
    }
}

void readRect(const TiXmlElement* element, Ogre::Vector3& centre, Ogre::Vector3& size, Ogre::Quaternion& orientation) {
    float width = 0.0f;
    float height = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    if (element) {
        width = readNumberAttribute(element, "width");
        height = readNumberAttribute(element, "height");
        x = readNumberAttribute(element, "x");
        y = readNumberAttribute(element, "y");
    }
    Ogre::Matrix3 rotation = Ogre::Matrix3::IDENTITY;
    Ogre::Vector3 translation = Ogre::Vector3::ZERO;
    float scale = 1.0f;
    // A null element or a missing transform leaves the three presets in force.
    readTransform(element, &rotation, &translation, &scale);
    orientation.FromRotationMatrix(rotation);
    // The transform acts about the SVG origin, not the rect's centre, so the centre is scaled,
    // turned and then shifted. With x=10, y=0, width=4 and height=2 it lies at (12, 1) in SVG
    // units, and matrix(0,1,-1,0,0,0) turns that to (-1, 12).
    const Ogre::Vector3 local(SVG_UNIT_SCALE * scale * (x + width / 2.0f), 0.0f,
                              SVG_UNIT_SCALE * scale * (y + height / 2.0f));
    centre = finitePoint(orientation * local + translation * SVG_UNIT_SCALE);
    size = Ogre::Vector3(width * SVG_UNIT_SCALE, 0.0f, height * SVG_UNIT_SCALE);
}

// The words stroke and fill ask for that property of the element's style, or white if it is not
// there. Any other text is itself parsed as a colour.
Ogre::ColourValue readSvgColour(const std::string& value, const TiXmlElement* element) {
    if (!element || (value != "stroke" && value != "fill"))
        return parseColour(value);
    const char* style = element->Attribute("style");
    // The colon belongs to the key: without it "stroke-width:2" would pass for "stroke".
    const std::string key = value + ":";
    for (const Ogre::String& item : Ogre::StringUtil::split(style ? style : "", ";")) {
        if (startsWith(item, key))
            return parseHexColour(textAfter(item, ':'), Ogre::ColourValue::White);
    }
    return Ogre::ColourValue::White;
}

std::string textBeforeDelimiter(const std::string& text, const std::string& delimiter) {
    const size_t at = text.find(delimiter);
    if (at == std::string::npos || at == 0)
        return trimBlanks(text);
    return trimBlanks(text.substr(0, at - 1));
}

bool readTextureKey(const std::string& prefix, const std::string& item, TextureSet& set, bool& found) {
    const std::string value = valueAfterEquals(item);
    // The longer keys come first because the test looks at the beginning only. After the plain
    // "texture" test, "texture_scale=2" would be stored as a texture name.
    if (startsWith(item, prefix + "texture_atlas_cell")) {
        const Ogre::FloatRect cell = atlasCellRect(value);
        set.rect = Ogre::Vector4(cell.left, cell.top, cell.right, cell.bottom);
    } else if (startsWith(item, prefix + "texture_rect")) {
        set.rect = TextConverter::parseVector4(value);
    } else if (startsWith(item, prefix + "texture_scale")) {
        set.scale = TextConverter::parseVector2(value);
    } else if (startsWith(item, prefix + "texture")) {
        set.texture = value;
    } else {
        // An item that matches nothing leaves the set unchanged and passes on what the caller had
        // found before.
        return found;
    }
    found = true;
    return true;
}

bool readCutoutTextureKey(const std::string& prefix, const std::string& item, TextureSet& set, bool& found) {
    if (startsWith(item, prefix + "texture_scale")) {
        set.cutoutScale = TextConverter::parseVector2(valueAfterEquals(item));
    } else if (startsWith(item, prefix + "texture")) {
        set.cutoutTexture = valueAfterEquals(item);
    } else {
        return found;
    }
    found = true;
    return true;
}

// Turns an index into a vector with a single 1, so 2 gives (0, 0, 1, 0). Text that is no number
// falls back to index 0, while an index outside 0 to 3 gives all zeros.
Ogre::Vector4 readTextureChannel(const std::string& item) {
    switch (TextConverter::parseInt(valueAfterEquals(item), 0)) {
    case 0: return Ogre::Vector4(1.0f, 0.0f, 0.0f, 0.0f);
    case 1: return Ogre::Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    case 2: return Ogre::Vector4(0.0f, 0.0f, 1.0f, 0.0f);
    case 3: return Ogre::Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    default: return Ogre::Vector4::ZERO;
    }
}

bool readTextureSetKey(const std::string& prefix, const std::string& item, TextureSet& set) {
    // Has to precede readCutoutTextureKey, whose test for "cutout_texture" also accepts
    // "cutout_texture_channel=1" and would store the value as the texture.
    if (startsWith(item, prefix + "cutout_texture_channel")) {
        set.cutoutChannel = readTextureChannel(item);
        return true;
    }
    bool found = false;
    if (readCutoutTextureKey(prefix + "cutout_", item, set, found))
        return true;
    return readTextureKey(prefix, item, set, found);
}

// False means that there is no desc element. One without text gives true and an empty string;
// GetText returns null then, which a std::string must not be assigned.
bool readDescText(const TiXmlElement* element, std::string& text) {
    const TiXmlElement* desc = element ? element->FirstChildElement("desc") : nullptr;
    if (!desc)
        return false;
    const char* content = desc->GetText();
    text = content ? content : "";
    return true;
}

std::vector<std::string> splitDescItems(const std::string& text) {
    std::vector<std::string> items = Ogre::StringUtil::split(text, ";");
    if (items.empty())
        items.push_back(text);
    // Blanks would defeat the prefix tests of the callers: in "texture=a.png; mode=stand" the
    // second item has to begin with "mode".
    for (std::string& item : items) {
        Ogre::StringUtil::trim(item);
    }
    return items;
}

void readDescPairs(const TiXmlElement* element, const std::string& key, std::string& value) {
    std::string text;
    if (!readDescText(element, text))
        return;
    // The first item that begins with the key wins. As only the beginning is compared, a key also
    // matches items whose longer key starts with it.
    for (const std::string& item : splitDescItems(text)) {
        if (startsWith(item, key)) {
            value = valueAfterEquals(item);
            return;
        }
    }
}

void readDescInt(const TiXmlElement* element, const std::string& key, int32_t& value) {
    std::string text;
    readDescPairs(element, key, text);
    // If the key is absent, text stays empty and the current value serves as the fallback, so the
    // caller's preset is the default. The other typed readers work the same way.
    value = TextConverter::parseInt(text, value);
}

void readDescBool(const TiXmlElement* element, const std::string& key, bool& value) {
    std::string text;
    readDescPairs(element, key, text);
    value = TextConverter::parseBool(text, value);
}

void readDescReal(const TiXmlElement* element, const std::string& key, float& value) {
    std::string text;
    readDescPairs(element, key, text);
    value = TextConverter::parseReal(text, value);
}

void readDescVector3(const TiXmlElement* element, const std::string& key, Ogre::Vector3& value) {
    std::string text;
    readDescPairs(element, key, text);
    value = TextConverter::parseVector3(text, value);
}

void readDescVector4(const TiXmlElement* element, const std::string& key, Ogre::Vector4& value) {
    std::string text;
    readDescPairs(element, key, text);
    value = TextConverter::parseVector4(text, value);
}

// Collects every match in the order of the text and appends it, without clearing what values
// already holds.
void readDescValues(const TiXmlElement* element, const std::string& key, std::vector<std::string>& values) {
    std::string text;
    if (!readDescText(element, text))
        return;
    for (const std::string& item : splitDescItems(text)) {
        if (startsWith(item, key))
            values.push_back(valueAfterEquals(item));
    }
}

void readDescHeight(const TiXmlElement* element, float& height) {
    std::string text;
    if (!readDescText(element, text))
        return;
    // There is no early return, so the last match wins: "Height=3;height=5" ends as 5. The key may
    // stand anywhere in the item, so "wall_height=3" counts as well.
    for (const std::string& item : splitDescItems(text)) {
        std::string lower = item;
        Ogre::StringUtil::toLowerCase(lower);
        if (lower.find("height=") != std::string::npos)
            height = TextConverter::parseReal(valueAfterEquals(item), height);
    }
}

std::string objectVectorText(const Ogre::Vector3& v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// A case-sensitive substring test: "crate" is also found in "grenadecrate", so callers must test
// the longer name first.
bool nameContainsKind(const std::string& kind, const std::string& id, const std::string& label) {
    return id.find(kind) != std::string::npos || label.find(kind) != std::string::npos;
}

void seedRandomFromId(const std::string& id) {
    // Without an id the generators simply go on from the state they are in.
    if (id.empty())
        return;
    int32_t sum = 0;
    for (char c : id) {
        // Whether plain char is signed depends on the platform; the cast gives bytes above 127 the
        // same value everywhere. The order of letters does not count: "ab" and "ba" both sum to
        // 195.
        sum += int32_t(static_cast<signed char>(c));
    }
    seedRandom(static_cast<uint32_t>(sum));
    // Copies the global generator's state, so it has to come after the seeding.
    auxRandomGenerator() = globalRandomGenerator();
}

// Returns whether a letter other than the six handled commands was met. Without sampling, "m 10,20
// 5,0 L 3,4" gives (10, 20) from m, then (15, 20) because the bare pair repeats as a relative
// line, then (3, 4) from L.
bool readPath(const TiXmlElement* element, PolylineList& list, float step) {
    Ogre::Vector3 translation = Ogre::Vector3::ZERO;
    readTransform(element, nullptr, &translation, nullptr);
    const char* data = element ? element->Attribute("d") : nullptr;
    PathReader reader(data ? data : "", step);
    bool relative = true;
    bool curve = false;
    bool unhandledCommand = false;
    char c = 0;
    while (reader.stream.get(c)) {
        // The cast is needed because isspace is undefined for negative char values.
        if (isPathBlank(static_cast<unsigned char>(c))) {
            const int next = reader.stream.peek();
            // A letter after a blank is taken at once as the next command. Anything else stays in
            // the stream for nextToken, and the zero leads to the default case.
            if (isPathBlank(next) || next == EOF || !std::isalpha(next))
                c = '\0';
            else
                reader.stream.get(c);
        }
        switch (c) {
        case 'M':
            lineToAbsolute(reader);
            relative = false;
            curve = false;
            break;
        case 'm': {
            Ogre::Vector3 start = Ogre::Vector3::ZERO;
            if (!reader.current.empty()) {
                // Read before current is moved away, since a relative move counts from the last
                // point of the polyline it closes.
                start = reader.current.back();
                list.push_back(std::move(reader.current));
                // A moved-from vector has no guaranteed content, so it is cleared before reuse.
                reader.current.clear();
            }
            moveToRelative(reader, start);
            // Bare pairs after a move are lines, relative or absolute like the move itself, as in
            // SVG.
            relative = true;
            curve = false;
            break;
        }
        case 'L':
            lineToAbsolute(reader);
            relative = false;
            curve = false;
            break;
        case 'l':
            lineToRelative(reader);
            relative = true;
            curve = false;
            break;
        case 'C':
            curveTo(reader, false);
            relative = false;
            curve = true;
            break;
        case 'c':
            curveTo(reader, true);
            relative = true;
            curve = true;
            break;
        default:
            // Everything else, other command letters included, repeats the
            // previous command: point counts decide wall pieces and object
            // ids that clients rebuild the same way.
            if (std::isalpha(static_cast<unsigned char>(c)))
                unhandledCommand = true;
            if (curve)
                curveTo(reader, relative);
            else if (relative)
                lineToRelative(reader);
            else
                lineToAbsolute(reader);
            break;
        }
    }
    if (!reader.current.empty())
        list.push_back(std::move(reader.current));
    // The translation waits until here, because relative pairs build on earlier points and would
    // add it again at each step. The loop covers the whole list, so polylines already in it on
    // entry are shifted too.
    for (Polyline& line : list) {
        for (Ogre::Vector3& point : line) {
            point = finitePoint(point + translation);
        }
    }
    return unhandledCommand;
}

void readCoordinatePair(const std::string& token, float& x, float& z) {
    std::istringstream stream(token);
    double first = 0.0;
    double second = 0.0;
    char separator = 0;
    // A number that fits a double but not a float becomes 0 alone: "1e300,5" gives 0 and 5. If the
    // first is no number at all, the stream has failed and the second stays 0 too.
    if (!(stream >> first) || !fitsFloat(first))
        first = 0.0;
    if (stream.get(separator) && (!(stream >> second) || !fitsFloat(second)))
        second = 0.0;
    x = float(first);
    z = float(second);
    if (isVerbose())
        logVerbose("  parsed x=" + Ogre::StringConverter::toString(x) + " y=" + Ogre::StringConverter::toString(z));
}

// Interpolates repeatedly between neighbouring points. On one axis with 0, 0, 4, 4 and t = 0.5 the
// first round gives 0, 2, 4, the second 1, 3, and the result is 2.
Ogre::Vector3 bezierPoint(const Ogre::Vector3& p0, const Ogre::Vector3& p1, const Ogre::Vector3& p2,
                          const Ogre::Vector3& p3, float t) {
    const Ogre::Vector3 a = lerpVector3(p0, p1, t);
    const Ogre::Vector3 b = lerpVector3(p1, p2, t);
    const Ogre::Vector3 c = lerpVector3(p2, p3, t);
    return lerpVector3(lerpVector3(a, b, t), lerpVector3(b, c, t), t);
}

Ogre::Vector3 lerpVector3(const Ogre::Vector3& a, const Ogre::Vector3& b, float t) { return a + (b - a) * t; }

// Sets four of the nine entries, so the caller must start from an identity matrix, as readRect
// does. The result maps x to cosine * x - sine * z and z to sine * x + cosine * z, SVG's rotation
// with y taken as z.
void makeYRotation(Ogre::Matrix3& rotation, float cosine, float sine) {
    rotation[0][0] = cosine;
    rotation[2][2] = cosine;
    rotation[2][0] = sine;
    rotation[0][2] = -sine;
}
