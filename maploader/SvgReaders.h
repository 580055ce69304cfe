#pragma once

#include <OgreColourValue.h>
#include <OgreMatrix3.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <vector>

class TiXmlElement;
struct TextureSet;

// The conventions every reader of objects.svg shares. One world unit is two
// SVG units; SVG x is world x and SVG y is world z. The transform and path
// readers answer in SVG units, the rect reader in world units.

// World units per SVG unit.
const float SVG_UNIT_SCALE = 0.5f;

using Polyline = std::vector<Ogre::Vector3>;
using PolylineList = std::vector<Polyline>;

// Only one transform function is read. Outputs that are null are not
// written; the rotation writes only its x-z entries.
void readTransform(const TiXmlElement* element, Ogre::Matrix3* rotation, Ogre::Vector3* translation, float* scale);
// The centre of the transformed rect and its full width and height, world
// units; the transform's scale moves the centre but leaves the size.
void readRect(const TiXmlElement* element, Ogre::Vector3& centre, Ogre::Vector3& size, Ogre::Quaternion& orientation);
// "stroke" or "fill" with an element look in its style; any other value is
// the colour text itself.
Ogre::ColourValue readSvgColour(const std::string& value, const TiXmlElement* element);
std::string textBeforeDelimiter(const std::string& text, const std::string& delimiter);

// The texture keys of one prefix, longer keys first. Each answers whether
// the item was one of its keys.
bool readTextureKey(const std::string& prefix, const std::string& item, TextureSet& set, bool& found);
bool readCutoutTextureKey(const std::string& prefix, const std::string& item, TextureSet& set, bool& found);
Ogre::Vector4 readTextureChannel(const std::string& item);
bool readTextureSetKey(const std::string& prefix, const std::string& item, TextureSet& set);

// The text of the element's desc child; false when the element or the
// child is missing.
bool readDescText(const TiXmlElement* element, std::string& text);
// The ";"-separated items of a desc text, each trimmed; a text without any
// piece is its own only item.
std::vector<std::string> splitDescItems(const std::string& text);
// The value of the first item that starts with the key (given in lower
// case); the value stays when no item does.
void readDescPairs(const TiXmlElement* element, const std::string& key, std::string& value);
// Each keeps the value when the key is absent or its text does not parse.
void readDescInt(const TiXmlElement* element, const std::string& key, int32_t& value);
void readDescBool(const TiXmlElement* element, const std::string& key, bool& value);
void readDescReal(const TiXmlElement* element, const std::string& key, float& value);
void readDescVector3(const TiXmlElement* element, const std::string& key, Ogre::Vector3& value);
void readDescVector4(const TiXmlElement* element, const std::string& key, Ogre::Vector4& value);

// One value per item that starts with the key (given in lower case), in
// order: the text after the item's first "=", or the whole item.
void readDescValues(const TiXmlElement* element, const std::string& key, std::vector<std::string>& values);
// Every item that contains "height=" anywhere sets the height, the last
// one winning; a value that does not parse keeps the previous one.
void readDescHeight(const TiXmlElement* element, float& height);
// A position or size as the object handlers log it: "Vector3(x, y, z)" with
// six significant digits.
std::string objectVectorText(const Ogre::Vector3& v);

bool nameContainsKind(const std::string& kind, const std::string& id, const std::string& label);
// Both process-wide generators continue with the same draws, chosen by the
// id, so a map always decorates an object the same way. An empty id leaves
// them as they are.
void seedRandomFromId(const std::string& id);

// Appends the path's polylines and then adds the element's translation to
// every polyline of the list. Straight segments are sampled every step
// (none for a step of 0 or less); curves every step, or 2.0 when the step
// is not above 0. True when the data holds a command letter that has no
// handling of its own (it repeats the previous command).
bool readPath(const TiXmlElement* element, PolylineList& list, float step);
void readCoordinatePair(const std::string& token, float& x, float& z);
Ogre::Vector3 bezierPoint(const Ogre::Vector3& p0, const Ogre::Vector3& p1, const Ogre::Vector3& p2,
                          const Ogre::Vector3& p3, float t);
Ogre::Vector3 lerpVector3(const Ogre::Vector3& a, const Ogre::Vector3& b, float t);
void makeYRotation(Ogre::Matrix3& rotation, float cosine, float sine);
