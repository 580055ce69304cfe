#pragma once

#include <cstdint>
#include <map>
#include <vector>

class ContentTables;
class ProjectileSpec;
class Result;
class SoundTable;
class TiXmlElement;
struct BoundEffect;

namespace Aural {
class ManagerInterface;
}
namespace Visual {
class EffectSystemInterface;
}

// Readers of the result, result sound and bound effect elements of the
// definition files.

// A "blast" or "hit" result: writes the definition's result fields and
// replaces its result. Other classes change nothing.
void readBlastOrHitResult(const TiXmlElement* element, ProjectileSpec& definition, int32_t projectileKind);
// One of the event results (map_disable, map_enable, comms, reward, spawn,
// xml_command, faction_resources, armory_item_spawn), or null for anything
// else. The caller owns the result.
void readOtherResult(const TiXmlElement* element, Result*& result);
// The element and its following "sound" siblings of class result, blast or
// ricochet, under their hit kind (+ 100 x tag id), or copies of another key.
void readResultSounds(ContentTables* content, const TiXmlElement* first, SoundTable& table,
                      Aural::ManagerInterface* aural);
// An effect bound to an attachment point: a new point at the element's
// offset, or the existing one that bind names.
void readBoundEffect(const TiXmlElement* element, std::vector<BoundEffect>& points,
                     Visual::EffectSystemInterface* effectSystem);
// A bound effect among the attachment points of the element's health level.
void readLevelEffect(const TiXmlElement* element, std::map<float, std::vector<BoundEffect>>& levels,
                     Visual::EffectSystemInterface* effectSystem);
