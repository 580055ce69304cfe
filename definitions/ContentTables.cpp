/*
 * Holds the loaded definitions as lists of owned raw pointers and answers lookups by index, slot,
 * item key or instance class. A definition's index is its list position, so a text key is first
 * resolved to an index, which the getters then turn into a pointer or null. Tag names become
 * numeric ids in a table that grows as new names are asked for. Keys resolve only against
 * definitions already in the lists, so the definitions a key refers to have to be loaded first.
 */
#include "definitions/ContentTables.h"

#include "app/GameMode.h"
#include "config/ModelBlueprint.h"
#include "config/SquadConfig.h"
#include "config/StaticObjectSpec.h"
#include "config/VisualItemSpec.h"
#include "core/Log.h"
#include "core/OwnedPointers.h"
#include "definitions/BulletSpec.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/DefinitionWords.h"
#include "definitions/ElementReaders.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/LoaderHelpers.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "items/CallSpec.h"
#include "items/ItemKey.h"
#include "progression/StatsCounterConfig.h"

ContentTables::ContentTables() : mapResourceLocation(GameMode::DEFAULT_MAP_FOLDER) {
    // The empty name and "default" share id 0, yet count as two entries, so the first new name
    // gets id 2.
    tags[""] = 0;
    tags["default"] = 0;
}

ContentTables::~ContentTables() {
    deleteDefinitions();
    deleteModels();
}

void ContentTables::loadModel(const std::string& name, const TiXmlDocument& modelDocument,
                              const TiXmlDocument& animationDocument) {
    // Overwriting an entry would leak the blueprint it points to, so this test comes before
    // anything is read.
    if (models.count(name))
        return;
    // The map holds plain pointers, so release() hands ownership to it and deleteModels() must
    // free the blueprint.
    models[name] = ModelBlueprint::read(modelDocument, animationDocument).release();
}

void ContentTables::deleteModels() {
    for (auto& entry : models)
        delete entry.second;
    // Without this the map would keep dangling pointers, and the destructor's own call would
    // delete them a second time.
    models.clear();
}

// Tags, the reward configuration and the models are left alone, so tag ids handed out earlier keep
// their meaning.
void ContentTables::deleteDefinitions() {
    deleteAll(staticObjectSpecs);
    deleteAll(vehicleSpecs);
    deleteAll(weaponSpecs);
    deleteAll(bulletSpecs);
    deleteAll(grenadeSpecs);
    deleteAll(callSpecs);
    deleteAll(carryItemSpecs);
    deleteAll(visualItemSpecs);
    deleteAll(squadConfigs);
    deleteAll(statsCounterConfigs);
}

// Tags.

int32_t ContentTables::getTagId(const std::string& name) {
    auto found = tags.find(name);
    if (found != tags.end()) {
        return found->second;
    }
    // The size is taken before the name is inserted; with five names known, the new one gets id 5.
    // Ids stay distinct because this table has no code here that removes a name.
    int32_t id = int32_t(tags.size());
    logVerbose("adding tag " + name + ", id=" + std::to_string(id));
    tags[name] = id;
    return id;
}

bool ContentTables::hasTag(const std::string& name) const {
    return tags.count(name) != 0;
}

void ContentTables::readTags(const TiXmlElement* element, std::vector<std::string>& names,
                             std::vector<int32_t>& ids) {
    // The caller's vector may already hold names. With two in it and three read, only positions 2
    // to 4 get ids, so names and ids stay parallel if they were so before.
    const size_t first = names.size();
    readTagList(element, names);
    for (size_t i = first; i < names.size(); ++i)
        ids.push_back(getTagId(names[i]));
}

void ContentTables::readInstanceSpec(const TiXmlElement* element, const std::string& className,
                                     const std::string& keyName, int32_t& instanceClass, int32_t& index,
                                     std::string* key) {
    // The key is read into a local string because the caller may pass no place for it. When asked
    // for, it is handed over even if it matched no definition, which lets the caller resolve it
    // again later.
    std::string read;
    readInstanceClass(element, className, keyName, instanceClass, read);
    resolveInstanceKey(instanceClass, read, index);
    if (key)
        *key = read;
    logVerbose("instance type index = " + std::to_string(index));
}

void ContentTables::resolveInstanceKey(int32_t instanceClass, const std::string& key, int32_t& index) {
    // An empty key returns before the switch, so even a soldier index keeps the caller's value.
    if (key.empty())
        return;
    switch (instanceClass) {
    case INSTANCE_PROJECTILE:
        // Only the grenade list is searched here; bullets are reached by index through
        // getBulletSpec().
        findSpecIndexByKey(key, grenadeSpecs, index);
        break;
    case INSTANCE_SOLDIER:
        // Soldier groups are known by the tag ids of their names.
        index = 0;
        // getTagId() would register an unknown name, so hasTag() is asked first. An unknown group
        // therefore ends with index 0, the id of "default", while the table stays unchanged.
        if (hasTag(key))
            index = getTagId(key);
        break;
    case INSTANCE_WEAPON:
        findSpecIndexByKey(key, weaponSpecs, index);
        break;
    case INSTANCE_CARRY_ITEM:
        findSpecIndexByKey(key, carryItemSpecs, index);
        break;
    case INSTANCE_VEHICLE:
        findSpecIndexByKey(key, vehicleSpecs, index);
        break;
    case INSTANCE_VISUAL_ITEM:
        findSpecIndexByKey(key, visualItemSpecs, index);
        break;
    case INSTANCE_CALL:
        findSpecIndexByKey(key, callSpecs, index);
        break;
    default:
        break;
    }
}

// Specification lookups.

namespace {

// Turns a list position into its definition: in a list of three, 0 to 2 give the stored pointer,
// while -1 and 3 give null. The list keeps ownership, so callers must not delete the result.
template <typename Spec>
Spec* specAt(const std::vector<Spec*>& list, int32_t index) {
    return index >= 0 && size_t(index) < list.size() ? list[size_t(index)] : nullptr;
}

// The definitions of the list whose slot is the value, in list order.
template <class Spec>
std::vector<Spec*> specsOfSlot(const std::vector<Spec*>& specs, int32_t slot) {
    std::vector<Spec*> found;
    for (Spec* spec : specs) {
        // Null entries are skipped, so a result can be shorter than the list and its positions are
        // not definition indexes.
        if (spec && spec->slot == slot)
            found.push_back(spec);
    }
    return found;
}

}  // namespace

SquadConfig* ContentTables::getSquadConfig(int32_t index) const {
    if (index < 0 || size_t(index) >= squadConfigs.size())
        return nullptr;
    return squadConfigs[size_t(index)];
}

WeaponSpec* ContentTables::getWeaponSpec(int32_t index) const {
    return specAt(weaponSpecs, index);
}

VehicleSpec* ContentTables::getVehicleSpec(int32_t index) const {
    return specAt(vehicleSpecs, index);
}

StaticObjectSpec* ContentTables::getStaticObjectSpec(int32_t index) const {
    return specAt(staticObjectSpecs, index);
}

StaticObjectSpec* ContentTables::getDefaultStaticObjectSpec() const {
    // The default is whichever static object was loaded first, so load order matters; an empty
    // list gives null.
    return specAt(staticObjectSpecs, 0);
}

VisualItemSpec* ContentTables::getVisualItem(int32_t index) const {
    return specAt(visualItemSpecs, index);
}

BulletSpec* ContentTables::getBulletSpec(int32_t index) const {
    return specAt(bulletSpecs, index);
}

GrenadeSpec* ContentTables::getProjectileSpec(int32_t index) const {
    return specAt(grenadeSpecs, index);
}

CarryItemSpec* ContentTables::getCarryItemSpec(int32_t index) const {
    return specAt(carryItemSpecs, index);
}

CallSpec* ContentTables::getCallSpec(int32_t index) const {
    return specAt(callSpecs, index);
}

ItemSpecification* ContentTables::getItemSpecification(const ItemKey& key) const {
    // The kind picks the list and the index the position in it, so the same index under two kinds
    // names two unrelated definitions.
    switch (key.kind) {
    case 0:
        return getWeaponSpec(key.index);
    case 1:
        return getProjectileSpec(key.index);
    case 2:
        return getCallSpec(key.index);
    case 3:
        return getCarryItemSpec(key.index);
    default:
        return nullptr;
    }
}

float ContentTables::getItemEncumbrance(const ItemKey& key) const {
    const ItemSpecification* spec = getItemSpecification(key);
    return spec ? spec->getEncumbrance() : 0.0f;
}

std::vector<WeaponSpec*> ContentTables::findWeaponSpecsBySlot(int32_t slot) const {
    return specsOfSlot(weaponSpecs, slot);
}

std::vector<GrenadeSpec*> ContentTables::findProjectileSpecsBySlot(int32_t slot) const {
    return specsOfSlot(grenadeSpecs, slot);
}

std::vector<CarryItemSpec*> ContentTables::findCarryItemSpecsBySlot(int32_t slot) const {
    return specsOfSlot(carryItemSpecs, slot);
}
