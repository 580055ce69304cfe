#pragma once

#include "definitions/EffectTable.h"
#include "definitions/SoundTable.h"

#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <vector>

class ContentTables;
class TiXmlElement;
class WeaponShield;
struct RenderFlags;

namespace Aural {
class ManagerInterface;
}
namespace Visual {
class EffectSystemInterface;
}

// Readers shared by the definition loaders: each turns one attribute group
// or child element into fields of a record and logs what it found. Absent
// attributes keep the value they would replace.

// pitch_variety and volume; nothing without an element or entry.
void readSoundVariation(const TiXmlElement* element, SoundEntry* entry);
// A sound element as an entry of the key: its file (priority, 0 when absent)
// loaded by the aural manager (none: no sound), then its variation.
SoundEntry readSoundEntry(Aural::ManagerInterface* aural, const TiXmlElement* sound, int32_t key);
// All three flags are written: lighting defaults on, the other two off.
void readRenderOptions(const TiXmlElement* element, RenderFlags& flags);
int32_t readPriority(const TiXmlElement* element, int32_t defaultPriority);
// The key read now, or kept from before, is logged when not empty.
void readKeyAttribute(const TiXmlElement* element, std::string& key);
// True when the group holds the file (or the name is empty); otherwise logs
// "CHECK, <name> not found" and stops the program.
bool requireResourceFile(const std::string& name, const std::string& group);
// The definition's mesh (filename, else the mesh_ file attributes), texture
// (texture_ file attributes) and texture rectangle; both files must be in the
// group. Nothing without an element.
void readModel(const TiXmlElement* element, std::string& mesh, std::string& texture, Ogre::Vector4& rect,
               const std::string& group);
// A plain effect under the key 0: the effect system's id for its ref, drawn
// with its render options (0 without an effect system).
EffectEntry readEffectEntry(const TiXmlElement* element, Visual::EffectSystemInterface* effectSystem);
// One effect (or, for a copy, the copied entries) or one terrain splat into
// the table.
void readTerrainSplat(ContentTables* content, const TiXmlElement* element, EffectTable& table,
                      Visual::EffectSystemInterface* effectSystem);
// The non-empty names of the element's tag children.
void readTagList(const TiXmlElement* element, std::vector<std::string>& names);
// The box of half the extent each way around the shield's origin, the offset
// as its transform, and its health. Nothing without an element.
void readShield(const TiXmlElement* element, WeaponShield& shield);
