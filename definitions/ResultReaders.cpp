/*
 * Builds results, sounds and bound effects from their XML elements. readBlastOrHitResult writes
 * the settings into the projectile definition and gives it a result tied to that definition, while
 * readOtherResult hands back a free-standing result for the caller to own. The sound reader files
 * its entries in a table by hit kind and tag. The effect readers attach effects to points that are
 * addressed by their position in a list, so the order of the elements matters there.
 */
#include "definitions/ResultReaders.h"

#include "app/RenderFlags.h"
#include "app/headless/AuralManagerInterface.h"
#include "app/headless/VisualEffectSystemInterface.h"
#include "core/Log.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "definitions/DefinitionWords.h"
#include "definitions/ElementReaders.h"
#include "definitions/ProjectileSpec.h"
#include "definitions/ReaderSupport.h"
#include "definitions/Results.h"
#include "definitions/SoundTable.h"
#include "definitions/TextHelpers.h"
#include "definitions/VehicleSpec.h"

#include <tinyxml.h>

namespace {

// Goes through set even for a base of 0, so a reward that names just one of its two amounts still
// has both values set.
RewardValue enabledValue(float base) {
    RewardValue value;
    value.set(base, 0.0f);
    return value;
}

}  // namespace

// Attributes that are missing generally keep what the definition already holds, which lets a
// second element amend the first. A class other than "hit" or "blast" changes nothing at all.
void readBlastOrHitResult(const TiXmlElement* element, ProjectileSpec& definition, int32_t projectileKind) {
    const std::string className = getAttribute(element, "class");
    Result* result = nullptr;
    if (className == "hit") {
        // The result receives the definition's address and the definition takes ownership of it
        // below, so the two must live together. The definition cannot be copied, which keeps that
        // address from being shared by a duplicate.
        result = new HitResult(&definition);
        definition.resultMode = ProjectileSpec::RESULT_HIT;
        readDefaultCharacterState(element, definition.characterState);
        readFloatAttribute(element, "kill_probability", definition.kill_probability);
        readFloatAttribute(element, "kill_decay_start_time", definition.kill_decay_start_time);
        readFloatAttribute(element, "kill_decay_end_time", definition.kill_decay_end_time);
        readFloatAttribute(element, "kill_probability_offset_on_successful_hit",
                           definition.kill_probability_offset_on_successful_hit);
        logVerbose("  result_mode: " + std::to_string(definition.resultMode));
        logVerbose("  character_state:" + std::to_string(definition.characterState));
        logVerbose("  kill_probability: " + printed(definition.kill_probability));
        logVerbose("  kill_decay_start_time: " + printed(definition.kill_decay_start_time));
        logVerbose("  kill_decay_end_time: " + printed(definition.kill_decay_end_time));
        logVerbose("  kill_probability_offset_on_successful_hit: " +
                   printed(definition.kill_probability_offset_on_successful_hit));
    } else if (className == "blast") {
        result = new BlastResult(projectileKind, &definition);
        definition.resultMode = ProjectileSpec::RESULT_BLAST;
        readDefaultCharacterState(element, definition.characterState);
        readFloatAttribute(element, "radius", definition.blastRadius);
        // The push falls back to the damage.
        if (readFloatAttribute(element, "damage", definition.blastDamage))
            definition.blastPush = definition.blastDamage;
        // Read after the damage so that an explicit push wins: damage 2 with push 5 gives 5,
        // damage 2 alone gives 2, and with neither the earlier push stays.
        readFloatAttribute(element, "push", definition.blastPush);
        // Unlike the numbers above, a missing attribute does not keep the old value: it turns the
        // decal off, although a new definition starts with it on.
        definition.blastDecal = readIntFlag(element, "decal", false);
        definition.blastFactionCompare = readFactionCompare(element, "faction_compare");
        queryBoolAttribute(element, "make_vehicle_hit_sound", definition.make_vehicle_hit_sound);
        logVerbose("  result_mode: " + std::to_string(definition.resultMode));
        logVerbose("  character_state:" + std::to_string(definition.characterState));
        logVerbose("  blast_radius: " + printed(definition.blastRadius));
        logVerbose("  blast_damage:" + printed(definition.blastDamage));
        logVerbose("  blast_decal:" + std::to_string(definition.blastDecal ? 1 : 0));
        logVerbose("  blast_push:" + printed(definition.blastPush));
    }
    // Without this test an unhandled class would delete the result the definition already has.
    if (result)
        definition.setResult(result);
}

// The caller owns what comes back. The result is null for a class not listed here and for an
// xml_command without content. The pointer passed in is overwritten without being deleted, so it
// must not own anything.
void readOtherResult(const TiXmlElement* element, Result*& result) {
    result = nullptr;
    const std::string className = getAttribute(element, "class");
    if (className == "map_disable") {
        result = new MapControlResult(false);
        logVerbose("   result: map_disable");
    } else if (className == "map_enable") {
        result = new MapControlResult(true);
        logVerbose("   result: map_enable");
    } else if (className == "comms") {
        // The same result as the two classes above, with the direction taken from an attribute
        // that defaults to on.
        result = new MapControlResult(readIntFlag(element, "enable", true));
        logVerbose("   result: comms");
    } else if (className == "reward") {
        float xp = 0.0f;
        float rp = 0.0f;
        readFloatAttribute(element, "xp", xp);
        readFloatAttribute(element, "rp", rp);
        result = new RewardResult(RewardPair(enabledValue(xp), enabledValue(rp)));
        logVerbose("   result: reward, xp=" + printed(xp) + ", rp=" + printed(rp));
    } else if (className == "spawn") {
        SpawnResult* spawn = new SpawnResult();
        readInstanceClass(element, "instance_class", "instance_key", spawn->instanceClass, spawn->key);
        // Zeroed before the reads, so a missing attribute means no offset or spread. The two
        // amounts below have no such step and keep the defaults of SpawnResult.
        spawn->offset = Ogre::Vector3::ZERO;
        spawn->positionSpread = Ogre::Vector2::ZERO;
        spawn->directionSpread = Ogre::Vector2::ZERO;
        readVector3Attribute(element, "offset", spawn->offset);
        readVector2Attribute(element, "position_spread", spawn->positionSpread);
        readVector2Attribute(element, "direction_spread", spawn->directionSpread);
        readIntAttribute(element, "min_amount", spawn->minAmount);
        readIntAttribute(element, "max_amount", spawn->maxAmount);
        spawn->activated = readIntFlag(element, "activated", true);
        result = spawn;
        logVerbose("   result: spawn, instance class=" + std::to_string(spawn->instanceClass) + ", key=" +
                   spawn->key);
    } else if (className == "xml_command") {
        // Takes the first child element as the command, so the result element itself is not part
        // of the text. Further siblings are not passed on.
        const std::string command = printElement(element ? element->FirstChildElement() : nullptr);
        if (!command.empty()) {
            result = new XmlCommandResult(command);
            logVerbose("   result: xml_command");
        }
    } else if (className == "faction_resources") {
        const bool affectEnemies = readIntFlag(element, "affect_enemies", false);
        // The flag is inverted for the constructor: without affect_enemies it receives true. Here
        // the text is the result element itself, not its child as in xml_command.
        result = new FactionResourceResult(!affectEnemies, printElement(element));
        logVerbose("   result: faction_resources");
    } else if (className == "armory_item_spawn") {
        result = new ArmoryItemSpawnResult(getAttribute(element, "soldier_group"));
        logVerbose("   result: armory_item_spawn");
    }
}

// Starts at the given element and walks its "sound" siblings, so the caller passes the first one.
// Sounds of classes other than the three accepted are skipped.
void readResultSounds(ContentTables* content, const TiXmlElement* first, SoundTable& table,
                      Aural::ManagerInterface* aural) {
    for (const TiXmlElement* sound = first; sound; sound = sound->NextSiblingElement("sound")) {
        const std::string className = getAttribute(sound, "class");
        if (className != "result" && className != "blast" && className != "ricochet")
            continue;
        int32_t key = readSoundHitKind(getAttribute(sound, "key"));
        const std::string copy = getAttribute(sound, "copy");
        // The copy takes what the table holds at this moment, so the sounds to be copied must
        // stand earlier in the file. The new entries go under the plain hit kind, since a tag is
        // not looked at on this path.
        if (!copy.empty()) {
            // A snapshot: copying a key onto itself doubles it once and ends.
            const std::vector<SoundEntry> source = table.find(readSoundHitKind(copy));
            for (SoundEntry copied : source) {
                copied.key = key;
                table.add(copied);
            }
            continue;
        }
        const std::string tag = getAttribute(sound, "tag");
        // Tagged sounds get a key range of their own: hit kind 2 with tag id 3 gives 302. Without
        // content tables the tag cannot be resolved and the sound is stored under the plain kind.
        if (!tag.empty() && content)
            key += 100 * content->getTagId(tag);
        table.add(readSoundEntry(aural, sound, key));
    }
}

// Adds an effect to an existing attachment point, or creates a point for it when bind names none.
// The offset is used just for a new point; an effect bound to an existing one takes that point's
// place.
void readBoundEffect(const TiXmlElement* element, std::vector<BoundEffect>& points,
                     Visual::EffectSystemInterface* effectSystem) {
    Ogre::Vector3 offset = Ogre::Vector3::ZERO;
    readVector3Attribute(element, "offset", offset);
    int32_t bind = -1;
    readIntAttribute(element, "bind", bind);
    const std::string ref = getAttribute(element, "ref");
    RenderFlags flags;
    // Set before the element's options are read, so these are the defaults that the options can
    // change.
    flags.set(true, false, false);
    readRenderOptions(element, flags);
    EffectEntry entry;
    entry.key = 0;
    entry.effectId = effectSystem ? effectSystem->createEffect(ref, flags) : 0;
    // The size is cast to a signed type because bind may be -1, which an unsigned comparison would
    // turn into a huge index and report as out of range.
    if (bind >= int32_t(points.size())) {
        log("WARNING, effect bind " + std::to_string(bind) + " names no attachment point");
        bind = -1;
    }
    // Covers both a missing bind and one that was out of range. With 2 points present, bind 2 is
    // reported and the effect gets a new point, which then has index 2.
    if (bind < 0) {
        BoundEffect point;
        point.offset = offset;
        points.push_back(point);
        bind = int32_t(points.size()) - 1;
    }
    points[size_t(bind)].effects.add(entry);
}

// Levels are keyed by the exact float, and elements with the same value share one list of points.
// A level's list is created on first use, and a missing value means level 0. Bind indices
// therefore count within a level, not across them.
void readLevelEffect(const TiXmlElement* element, std::map<float, std::vector<BoundEffect>>& levels,
                     Visual::EffectSystemInterface* effectSystem) {
    float level = 0.0f;
    readFloatAttribute(element, "value", level);
    readBoundEffect(element, levels[level], effectSystem);
}
