/*
 * Loads achievement definitions from XML into the content tables. An element either names another
 * file, which is loaded in turn, or is read as a definition with its criteria and levels. Each
 * definition is then finalized, which numbers its criteria and checks that every one has a target
 * for every level, and only a consistent one is registered. A file's digest check yields a flag
 * that is passed down to its levels, where it decides whether platform achievement ids are kept.
 */
#include "progression/StatsCounterConfig.h"

#include "app/Packages.h"
#include "app/headless/AuralManagerInterface.h"
#include "config/ContentFiles.h"
#include "config/StatsCounterConfigLoader.h"
#include "core/Digest.h"
#include "core/Log.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "game/facets/GameServices.h"

#include <tinyxml.h>

#include <memory>

namespace {

const char* const STATS_COUNTER_TEST_ATTRIBUTE = "test";
const int32_t STATS_COUNTER_SOUND_PRIORITY = 100;

// Halts a start-up; a running server's map change logs the same line and
// goes on without the broken part.
void haltUnlessSkipping(const StatsCounterConfigLoader* loader) {
    // With a skipping loader this returns, so callers must still leave the broken part out
    // themselves.
    if (!loader->skipsBroken())
        fatalError();
}

// Numbers the criteria on from whatever is already in the ordered list: two in the first list get
// 0 and 1, and the first of the next list gets 2. The stored pointers lead into the vector's own
// elements, so the list must not grow or shrink afterwards.
template <typename Criteria>
void appendOrdered(std::vector<Criteria>& list, std::vector<StatsCounterCriteria*>& ordered) {
    for (Criteria& criteria : list) {
        criteria.index = int32_t(ordered.size());
        ordered.push_back(&criteria);
    }
}

// Collects one target per level child, in document order, so that the target at position 0 belongs
// to the definition's first level.
void readCriteriaTargets(PresentationFacet& presentation, const TiXmlElement* element, StatsCounterCriteria& criteria) {
    for (const TiXmlElement* level = element->FirstChildElement("level"); level;
         level = level->NextSiblingElement("level")) {
        int32_t value = -1;
        readIntAttribute(level, "value", value);
        // A negative value is dropped, which shortens the list; finalize() then refuses the
        // definition if the count no longer matches its levels.
        if (value >= 0)
            criteria.targets.push_back(value);
    }
    presentation.readTranslatedText(element, "description", criteria.description);
}

void readSoldierGroup(ContentTables& content, const TiXmlElement* element, int32_t& group) {
    const std::string name = getAttribute(element, "soldier_group");
    // Without the attribute the group keeps the default of its criteria record.
    if (!name.empty())
        group = content.getTagId(name);
}

void readStealth(const TiXmlElement* element, bool& stealth) { queryBoolAttribute(element, "stealth", stealth); }

// Turns the vehicle children into spec indices. A child with a key adds at most one vehicle, while
// one with a tag adds every vehicle carrying it. The key wins when both are given. Nothing removes
// duplicates, so a vehicle named by key and also matched by tag is listed twice.
void readVehicleFilter(ContentTables& content, const TiXmlElement* element, std::vector<int32_t>& vehicles) {
    const std::vector<VehicleSpec*>& specs = content.getVehicleSpecs();
    for (const TiXmlElement* vehicle = element->FirstChildElement("vehicle"); vehicle;
         vehicle = vehicle->NextSiblingElement("vehicle")) {
        const std::string key = getAttribute(vehicle, "key");
        if (!key.empty()) {
            int32_t index = -1;
            for (const VehicleSpec* spec : specs) {
                // The table may hold null entries, hence the test before the key is compared.
                if (spec && spec->key == key) {
                    index = spec->getIndex();
                    break;
                }
            }
            if (index == -1) {
                log("WARNING, key " + key + " not found");
                logVerbose("vehicle " + key + " skipped");
                // A first unknown key leaves a list that matches nothing,
                // never one that matches every vehicle.
                if (vehicles.empty())
                    vehicles.push_back(-1);
            } else {
                logVerbose("adding vehicle " + key);
                // A known key after an unknown first one joins the -1 in the list, and then
                // matches as usual.
                vehicles.push_back(index);
            }
            // The tag is looked at only when there is no key, so an unknown key does not fall back
            // to it.
            continue;
        }
        const std::string tag = getAttribute(vehicle, "tag");
        const int32_t tagId = content.getTagId(tag);
        for (const VehicleSpec* spec : specs) {
            if (spec && spec->hasTag(tagId)) {
                logVerbose("adding vehicle " + spec->key);
                vehicles.push_back(spec->getIndex());
            }
        }
    }
}

void readWeaponFilter(const ContentTables& content, const TiXmlElement* element, int32_t& weapon) {
    const std::string key = getAttribute(element, "weapon");
    if (key.empty())
        return;
    // Set before the search, so an unknown key leaves -1, while a missing attribute leaves the
    // caller's default untouched.
    weapon = -1;
    for (const WeaponSpec* spec : content.getWeaponSpecs()) {
        if (spec && spec->key == key) {
            weapon = spec->getIndex();
            return;
        }
    }
}

// Works like readWeaponFilter(): a missing attribute keeps the default and an unknown key gives
// -1. The key is looked up among the projectile specs.
void readGrenadeFilter(const ContentTables& content, const TiXmlElement* element, int32_t& grenade) {
    const std::string key = getAttribute(element, "grenade");
    if (key.empty())
        return;
    grenade = -1;
    for (const GrenadeSpec* spec : content.getProjectileSpecs()) {
        if (spec && spec->key == key) {
            grenade = spec->getIndex();
            return;
        }
    }
}

// A known class's record, filled from the element and appended to its list;
// an unknown class appends nothing.
void readCriteria(PresentationFacet& presentation, ContentTables& content, const TiXmlElement* element,
                  StatsCounterConfig& definition) {
    // The class picks both the record type and the list it goes to. Since an unknown class adds
    // nothing, a definition made up only of unknown classes fails in finalize() for having no
    // criteria.
    const std::string kind = getAttribute(element, "class");
    logVerbose("criteria class: " + kind);
    if (kind == "vehicle_destroy") {
        VehicleDestroyCriteria criteria;
        readCriteriaTargets(presentation, element, criteria);
        readVehicleFilter(content, element, criteria.vehicles);
        std::string owner = "any";
        queryStringAttribute(element, "owner", owner);
        // Any text other than enemy or friendly, a misspelling included, counts as any owner.
        criteria.ownerRelation = owner == "enemy"      ? VehicleDestroyCriteria::OWNER_ENEMY
                                 : owner == "friendly" ? VehicleDestroyCriteria::OWNER_FRIENDLY
                                                       : VehicleDestroyCriteria::OWNER_ANY;
        definition.vehicleDestroyCriteria.push_back(criteria);
    } else if (kind == "vehicle_spot") {
        VehicleSpotCriteria criteria;
        readCriteriaTargets(presentation, element, criteria);
        readVehicleFilter(content, element, criteria.vehicles);
        definition.vehicleSpotCriteria.push_back(criteria);
    } else if (kind == "kill" || kind == "kill_stab") {
        // Kills and stabs have the same fields; only the list they are put in tells them apart.
        KillCriteria criteria;
        readCriteriaTargets(presentation, element, criteria);
        readSoldierGroup(content, element, criteria.soldierGroup);
        readStealth(element, criteria.stealth);
        (kind == "kill" ? definition.killCriteria : definition.stabCriteria).push_back(criteria);
    } else if (kind == "kill_shoot") {
        ShootCriteria criteria;
        readCriteriaTargets(presentation, element, criteria);
        readSoldierGroup(content, element, criteria.soldierGroup);
        readWeaponFilter(content, element, criteria.weapon);
        readStealth(element, criteria.stealth);
        definition.shootCriteria.push_back(criteria);
    } else if (kind == "kill_blast") {
        BlastCriteria criteria;
        readCriteriaTargets(presentation, element, criteria);
        readSoldierGroup(content, element, criteria.soldierGroup);
        readGrenadeFilter(content, element, criteria.grenade);
        definition.blastCriteria.push_back(criteria);
    } else if (kind == "kill_drive_over" || kind == "unwound") {
        // Driving over and unwounding share this record, which filters by soldier group alone, and
        // are again told apart by their list.
        GroupCriteria criteria;
        readCriteriaTargets(presentation, element, criteria);
        readSoldierGroup(content, element, criteria.soldierGroup);
        (kind == "unwound" ? definition.unwoundCriteria : definition.driveOverCriteria).push_back(criteria);
    } else if (kind == "death" || kind == "shot_fired") {
        PlainCriteria criteria;
        readCriteriaTargets(presentation, element, criteria);
        (kind == "death" ? definition.deathCriteria : definition.shotCriteria).push_back(criteria);
    } else if (kind == "custom_stat") {
        CustomStatCriteria criteria;
        readCriteriaTargets(presentation, element, criteria);
        queryStringAttribute(element, "tag", criteria.tag);
        definition.customStatCriteria.push_back(criteria);
    }
}

// Reads one level's presentation and ids. The notification and rank children are both optional,
// and a level without them still counts towards the number finalize() compares.
StatsCounterLevel readLevel(PresentationFacet& presentation, const TiXmlElement* element, bool validated) {
    StatsCounterLevel level;
    if (const TiXmlElement* notification = element->FirstChildElement("notification")) {
        level.notificationImage = getAttribute(notification, "image");
        const std::string sound = getAttribute(notification, "sound");
        if (!sound.empty()) {
            Aural::ManagerInterface* aural = presentation.getAuralManager();
            // Without an audio manager the sound index is -1, and the rest of the level loads as
            // usual.
            level.notificationSound = aural ? aural->soundIndex(sound, STATS_COUNTER_SOUND_PRIORITY) : -1;
        }
        logVerbose("notification: " + level.notificationImage + ", sound " + sound);
    }
    if (const TiXmlElement* rank = element->FirstChildElement("rank")) {
        level.rankImage = getAttribute(rank, "image");
        presentation.readTranslatedText(rank, "title", level.rankTitle);
        logVerbose("rank: " + level.rankTitle + ", " + level.rankImage);
    }
    queryStringAttribute(element, "journal_key", level.journalKey);
    // A failed validation costs the level only its platform achievement id. The images, sound,
    // rank and journal key are kept, and the warning names the id left out.
    if (validated) {
        queryStringAttribute(element, "steam_achievement_id", level.platformAchievementId);
    } else {
        const std::string id = getAttribute(element, "steam_achievement_id");
        if (!id.empty())
            log("WARNING, steam_achievement_id " + id + " skipped, validation failed");
    }
    return level;
}

// Prints with a fixed indent and line break, so the text does not depend on the printer's
// defaults. Digests are taken over these exact bytes: changing either setting would make every
// stored digest stop matching.
std::string printCanonical(const TiXmlDocument& document) {
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    printer.SetLineBreak("\n");
    document.Accept(&printer);
    return std::string(printer.CStr(), printer.Size());
}

// The byte compare takes as long for every wrong digest of the right length.
bool sameDigest(const std::string& stored, const std::string& expected) {
    if (stored.size() != expected.size())
        return false;
    // Differing bits are gathered with OR and never cleared again. For example a against b gives
    // 0x61 ^ 0x62 = 0x03, and the result stays nonzero however many equal characters follow.
    unsigned char difference = 0;
    for (size_t i = 0; i < stored.size(); ++i)
        difference |= static_cast<unsigned char>(stored[i] ^ expected[i]);
    return difference == 0;
}

}  // namespace

// Gives the criteria their running index and checks the counts. It must run after the lists are
// complete, because the ordered list points into them.
bool StatsCounterConfig::finalize() {
    // Starting from empty lets a second call rebuild the list instead of appending every criteria
    // again.
    orderedCriteria.clear();
    // The order of these calls decides the indices. With one vehicle destroy criteria and two kill
    // criteria the indices are 0, 1 and 2; moving a call would renumber them.
    appendOrdered(vehicleDestroyCriteria, orderedCriteria);
    appendOrdered(vehicleSpotCriteria, orderedCriteria);
    appendOrdered(killCriteria, orderedCriteria);
    appendOrdered(stabCriteria, orderedCriteria);
    appendOrdered(shootCriteria, orderedCriteria);
    appendOrdered(unwoundCriteria, orderedCriteria);
    appendOrdered(driveOverCriteria, orderedCriteria);
    appendOrdered(customStatCriteria, orderedCriteria);
    appendOrdered(blastCriteria, orderedCriteria);
    appendOrdered(deathCriteria, orderedCriteria);
    appendOrdered(shotCriteria, orderedCriteria);
    if (orderedCriteria.empty()) {
        log("ERROR, stats counter with no criterias");
        return false;
    }
    if (levels.empty()) {
        log("ERROR, stats counter with no levels");
        return false;
    }
    // The first criteria sets the expected count, and front() is valid because an empty list has
    // returned above. With three levels, target counts of 3 and 3 pass, 3 and 2 fail in the loop,
    // and 2 and 2 fail in the comparison with the levels.
    const size_t targets = orderedCriteria.front()->targets.size();
    for (const StatsCounterCriteria* criteria : orderedCriteria) {
        if (criteria->targets.size() != targets) {
            log("ERROR, target level mismatch issue with generic stats counter config, target = " +
                std::to_string(targets) + ", found = " + std::to_string(criteria->targets.size()));
            return false;
        }
    }
    if (targets != levels.size()) {
        log("ERROR, target level notification mismatch issue with generic stats counter config, target = " +
            std::to_string(targets) + ", notifications = " + std::to_string(levels.size()));
        return false;
    }
    return true;
}

// Handles one achievement element, either following its file reference or reading it in place.
// Together with loadStatsCounterConfigFile() it forms a recursion, which that function's depth and
// cycle check bounds.
void loadStatsCounterConfig(StatsCounterConfigLoader* loader, const TiXmlElement* element, bool validated) {
    if (!loader || !loader->getGame() || !element)
        return;
    const std::string file = fileAttribute(element, "");
    if (!file.empty()) {
        // The caller's validated flag is not passed on: the named file is checked by its own
        // digest, so a validated file cannot vouch for another. The element's other content is not
        // read.
        loadStatsCounterConfigFile(loader, findResourcePath(file, ContentTables::getSessionResourceGroup()));
        return;
    }
    // The new definition belongs to readStatsCounterConfig() from here on, whether it is accepted
    // or not.
    readStatsCounterConfig(loader, element, new StatsCounterConfig(), validated);
}

void loadStatsCounterConfigFile(StatsCounterConfigLoader* loader, const std::string& path) {
    // Files may name each other: a cycle or a chain too deep is cut off.
    if (loader->getFileDepth() >= StatsCounterConfigLoader::MAX_FILE_DEPTH ||
        ContentFileGuard::isBeingRead(path)) {
        log("ERROR, stats counter config reference cycle, " + path);
        return;
    }
    log("loading stats counter config in " + path);
    // Lives until the function returns, so a nested reference back to this path is caught by the
    // check above.
    ContentFileGuard guard(path);
    // Each way out from here on must call leaveFile() once, or the depth would creep up and later
    // files would be refused.
    loader->enterFile();
    TiXmlDocument document;
    loadContentDocument(document, path);
    // One digest covers the whole document, so all its achievements share the result. A failed
    // check does not stop the loading.
    const bool validated = validateStatsCounterDocument(document, loader->getIntegrityKey());
    if (const TiXmlElement* list = document.FirstChildElement("achievements")) {
        for (const TiXmlElement* entry = list->FirstChildElement("achievement"); entry;
             entry = entry->NextSiblingElement("achievement"))
            loadStatsCounterConfig(loader, entry, validated);
    } else if (const TiXmlElement* entry = document.FirstChildElement("achievement")) {
        loadStatsCounterConfig(loader, entry, validated);
    } else {
        log("CHECK: achievements or achievement element not found");
        // The depth is restored before the possible halt, so a skipping loader can go on with its
        // next file.
        loader->leaveFile();
        haltUnlessSkipping(loader);
        return;
    }
    loader->leaveFile();
}

void readStatsCounterConfig(StatsCounterConfigLoader* loader, const TiXmlElement* element,
                            StatsCounterConfig* definition, bool validated) {
    // Owning the definition from the first line means that the early return below frees it.
    std::unique_ptr<StatsCounterConfig> owned(definition);
    GameServices* game = loader->getGame();
    game->readTranslatedText(element, "no_level_title", definition->noLevelTitle);
    queryStringAttribute(element, "name", definition->name);
    queryBoolAttribute(element, "include_in_alltime_stats", definition->includeInAlltimeStats);
    for (const TiXmlElement* criteria = element->FirstChildElement("criteria"); criteria;
         criteria = criteria->NextSiblingElement("criteria"))
        readCriteria(*game, game->getContent(), criteria, *definition);
    // Levels keep their document order, which is what pairs them with the criteria targets by
    // position.
    for (const TiXmlElement* level = element->FirstChildElement("level"); level;
         level = level->NextSiblingElement("level"))
        definition->levels.push_back(readLevel(*game, level, validated));
    // Every criteria and level has been read by now, so the pointers finalize() takes stay valid:
    // the definition remains at the same heap address when it is handed over.
    if (!definition->finalize()) {
        haltUnlessSkipping(loader);
        return;
    }
    // Ownership ends here: the content table receives the raw pointer, and only for a definition
    // that passed finalize().
    game->getContent().getStatsCounterConfigs().push_back(owned.release());
}

// Hashes the canonical text followed directly by the key. Validation goes through this same
// function, so a digest to be stored must be made from a document that does not yet carry the test
// attribute.
std::string statsCounterDigest(const TiXmlDocument& document, const std::string& key) {
    std::string digest;
    sha256Hex(printCanonical(document) + key, digest);
    return digest;
}

bool validateStatsCounterDocument(const TiXmlDocument& document, const std::string& key) {
    // Without a key no document counts as validated, and their platform achievement ids are all
    // skipped.
    if (key.empty())
        return false;
    TiXmlDocument printed;
    // Works on a reparsed copy, because the attribute has to be removed and the caller's document
    // is const and still to be read.
    parseXmlText(printed, printCanonical(document));
    TiXmlElement* first = printed.RootElement();
    if (!first)
        return false;
    const std::string stored = getAttribute(first, STATS_COUNTER_TEST_ATTRIBUTE);
    if (stored.empty())
        return false;
    // The digest cannot cover itself, so the attribute goes before the text is printed and hashed
    // again. The stored value was copied out first.
    first->RemoveAttribute(STATS_COUNTER_TEST_ATTRIBUTE);
    return sameDigest(stored, statsCounterDigest(printed, key));
}

// Builds the key from two children of the options element, joined without a separator: ab and cd
// give abcd. A configuration that cannot be loaded gives an empty key, with which
// validateStatsCounterDocument() refuses every document.
std::string readStatsCounterIntegrityKey(const std::string& configPath) {
    TiXmlDocument config;
    if (!loadDocument(config, configPath))
        return std::string();
    const TiXmlElement* options = config.FirstChildElement("options");
    std::string constant;
    std::string word;
    readChildText(options, "stats_counter_constant", constant);
    readChildText(options, "stats_counter_word", word);
    return constant + word;
}
