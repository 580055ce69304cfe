// The resource and soldier passes over the faction elements: each faction's
// group "default" gets the faction element's settings, then every soldier
// element becomes a soldier group with its models and specifications.

#include "app/ApplicationMode.h"
#include "app/Packages.h"
#include "app/headless/VisualManagerInterface.h"
#include "config/CharacterAiConfigLoader.h"
#include "config/CharacterAiSpec.h"
#include "config/CharacterSpec.h"
#include "config/CharacterSpecLoader.h"
#include "config/ContentFiles.h"
#include "config/FactionConfigLoader.h"
#include "config/ResourceChanges.h"
#include "config/SoldierGroup.h"
#include "core/Log.h"
#include "core/StringUtil.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "definitions/DefinitionWords.h"
#include "factions/Faction.h"
#include "game/facets/GameServices.h"
#include "world/ObjectRegistry.h"

#include <OgreVector.h>
#include <tinyxml.h>

namespace {

const char* const RESOURCES_NOT_FOUND = "CHECK: resources element not found";
const char* const FACTION_NOT_FOUND = "CHECK: faction element not found";

// Where an item_class_existence entry goes: a Person item slot, or -1 for
// the backpack item probability.
int32_t itemClassExistenceTarget(const std::string& itemClass, int32_t slot) {
    // The slot counts within the class, while the result is a slot of the whole person: grenade
    // with slot 0 gives 2, and carry_item with slot 1 gives 4.
    if (itemClass == "weapon" && slot == 1)
        return 1;
    if (itemClass == "grenade" && slot == 0)
        return 2;
    if (itemClass == "carry_item" && slot == 1)
        return 4;
    if (itemClass == "carry_item" && slot == 0)
        return -1;
    // Slot 0 takes weapon with slot 0 and also every pair not matched above, such as grenade with
    // slot 1 or an unknown class.
    return 0;
}

void addDefaultAttributes(SoldierGroup* group) {
    // The arguments are weight, minimum and maximum, as in the attribute elements: weight 0.3 for
    // 80 to 300 rp, weight 0.7 for no rp, and a single xp range from 0 to 0.5.
    group->getRpDistribution().add(0.3f, 80.0f, 300.0f);
    group->getRpDistribution().add(0.7f, 0.0f, 0.0f);
    group->getXpDistribution().add(1.0f, 0.0f, 0.5f);
}

void requireLoaded(bool loaded, const std::string& checkLine) {
    if (!loaded) {
        log(checkLine);
        fatalError();
    }
}

// The faction element of a faction file; a file without one stops the load.
const TiXmlElement* loadFactionElement(TiXmlDocument& document, const std::string& path) {
    // An empty path leaves the document empty, so it ends at the same check as a file that is
    // missing, broken or without the element.
    if (!path.empty())
        loadContentDocument(document, path);
    const TiXmlElement* element = document.FirstChildElement("faction");
    requireLoaded(element != nullptr, FACTION_NOT_FOUND);
    // The element belongs to the document, which is why the caller supplies the document and must
    // keep it alive while the element is read.
    return element;
}

}  // namespace

// Serves both the faction element, for group 0, and each soldier element, for its own group. Plain
// attributes are laid over what the group already holds, so an absent one keeps the earlier value,
// for example one taken through copy_from. That is why the copy has to come before this call.
void FactionConfigLoader::readSoldierGroupSettings(const TiXmlElement* element, SoldierGroup* group) {
    float value = 0.0f;
    // One variable serves all five attributes, so each setter must stay behind its own successful
    // read, or it would receive the value of the attribute before it. A negative spawn score is
    // ignored and the group keeps the one it had.
    if (readFloatAttribute(element, "spawn_score", value) && value >= 0.0f)
        group->setSpawnScore(value);
    if (readFloatAttribute(element, "squad_size_xp_cap", value))
        group->setSquadSizeXpCap(value);
    if (readFloatAttribute(element, "squad_member_xp_cost", value))
        group->setSquadMemberXpCost(value);
    if (readFloatAttribute(element, "max_xp", value))
        group->setMaxXp(value);
    if (readFloatAttribute(element, "max_rp", value))
        group->setMaxRp(value);

    // The named file is applied before the element's own changes, so those act on the result of
    // the file. Several resources elements add up in document order.
    for (const TiXmlElement* resources = element->FirstChildElement("resources"); resources;
         resources = resources->NextSiblingElement("resources")) {
        logVerbose("resources tag found");
        const std::string file = fileAttribute(resources, "");
        if (!file.empty())
            loadResourcesFile(findResourcePath(file, ContentTables::getSessionResourceGroup()), group);
        applyResourceChanges(mGame->getContent(), group, resources);
    }

    // Only the first config element is read. An entry without a slot counts as slot 0, and one
    // without a probability as 1.
    if (const TiXmlElement* config = element->FirstChildElement("item_class_existence_config")) {
        for (const TiXmlElement* entry = config->FirstChildElement("item_class_existence"); entry;
             entry = entry->NextSiblingElement("item_class_existence")) {
            int32_t slot = 0;
            readIntAttribute(entry, "slot", slot);
            float probability = 1.0f;
            readFloatAttribute(entry, "probability", probability);
            const int32_t target = itemClassExistenceTarget(getAttribute(entry, "class"), slot);
            if (target < 0)
                group->setBackpackItemProbability(probability);
            else
                group->setItemClassExistence(target, probability);
        }
    }

    if (element->FirstChildElement("attribute_config")) {
        // The first config of a class empties that distribution and later ones of the same class
        // add to it: two rp configs with two attributes and one give three rp entries. Without the
        // flags the second would wipe out the first. When only one class is configured, the other
        // distribution is left as it is and gets no defaults.
        bool rpCleared = false;
        bool xpCleared = false;
        for (const TiXmlElement* config = element->FirstChildElement("attribute_config"); config;
             config = config->NextSiblingElement("attribute_config")) {
            std::string attributeClass = "rp";
            queryStringAttribute(config, "class", attributeClass);
            // A config without a class counts as rp; every class other than "rp" goes to the xp
            // distribution.
            const bool rp = attributeClass == "rp";
            AttributeDistribution& target = rp ? group->getRpDistribution() : group->getXpDistribution();
            bool& cleared = rp ? rpCleared : xpCleared;
            if (!cleared) {
                target.clear();
                cleared = true;
            }
            logVerbose("adding attribute_config, class=" + attributeClass);
            for (const TiXmlElement* attribute = config->FirstChildElement("attribute"); attribute;
                 attribute = attribute->NextSiblingElement("attribute")) {
                float weight = 1.0f;
                float min = 0.0f;
                float max = 0.0f;
                readFloatAttribute(attribute, "weight", weight);
                readFloatAttribute(attribute, "min", min);
                readFloatAttribute(attribute, "max", max);
                logVerbose("weight=" + floatText(weight) + " min=" + floatText(min) + " max=" +
                           floatText(max));
                target.add(weight, min, max);
            }
        }
    } else {
        logVerbose("no attribute_config, using defaults");
        addDefaultAttributes(group);
    }

    const std::string firstNames = getAttribute(element, "firstnames_file");
    const std::string lastNames = getAttribute(element, "lastnames_file");
    // Both name files are needed; a group given only one of them keeps the names it has.
    if (!firstNames.empty() && !lastNames.empty())
        group->loadNames(firstNames, lastNames);
}

// Resources files can chain: the root's file attribute is followed first and the root's own
// changes come after it. If A names B and B names C, the changes are applied in the order C, B, A,
// so the outermost file has the last word.
void FactionConfigLoader::loadResourcesFile(const std::string& path, SoldierGroup* group) {
    log("loading faction resources in " + path);
    // Held through the recursive call below, so a chain from A to B and back to A stops at the
    // second A instead of recursing without end.
    ContentFileGuard guard(path);
    TiXmlDocument document;
    if (!path.empty())
        loadContentDocument(document, path);
    const TiXmlElement* resources = document.FirstChildElement("resources");
    requireLoaded(resources != nullptr, RESOURCES_NOT_FOUND);
    const std::string file = fileAttribute(resources, "");
    if (!file.empty())
        loadResourcesFile(findResourcePath(file, ContentTables::getSessionResourceGroup()), group);
    applyResourceChanges(mGame->getContent(), group, resources);
}

void FactionConfigLoader::loadFactionResourcesElement(const TiXmlElement* element, int32_t index) {
    log("loading faction resources for " + std::to_string(index));
    // A faction element the faction pass made nothing of has no groups.
    if (Faction* faction = mGame->getRegistry().getFaction(index))
        readSoldierGroupSettings(element, faction->getSoldierGroup(0));
}

void FactionConfigLoader::loadFactionResources(const std::string& path, int32_t index) {
    log("loading faction resources in " + path);
    TiXmlDocument document;
    loadFactionResourcesElement(loadFactionElement(document, path), index);
}

void FactionConfigLoader::loadFactionSoldiers(const std::string& path, int32_t index, int32_t& modelCounter) {
    log("loading soldiers in " + path);
    TiXmlDocument document;
    readSoldierGroups(loadFactionElement(document, path), index, modelCounter);
}

// Requirements are settled before anything is registered or loaded, so a model that is skipped
// leaves no trace in the group, the visuals or the content tables. Once the requirements hold, a
// model file that is missing or does not parse stops the load.
void FactionConfigLoader::readSoldierModel(SoldierGroup* group, const TiXmlElement* element,
                                           const TiXmlDocument& animations) {
    const std::string file = fileAttribute(element, "");
    const std::string path = findResourcePath(file, ContentTables::getSessionResourceGroup());
    // The name is built from the file attribute, so "a.xml" becomes "soldiera.xml", and groups
    // that name the same file share one model name.
    const std::string modelName = "soldier" + file;
    std::vector<int32_t> requirements = makeEmptySlotIndexList();
    // The pair -1, -1 stands for no rank range; old form models are added with the same pair.
    Ogre::Vector2 rank(-1.0f, -1.0f);

    for (const TiXmlElement* requirement = element->FirstChildElement("requirement"); requirement;
         requirement = requirement->NextSiblingElement("requirement")) {
        // A rank requirement names no item, so it must be taken out before the item lookup below.
        // If there are several, the last range read counts.
        if (getAttribute(requirement, "class") == "rank") {
            readVector2Attribute(requirement, "range", rank);
            continue;
        }
        int32_t instanceClass = INSTANCE_WEAPON;
        int32_t itemIndex = -1;
        std::string key;
        mGame->getContent().readInstanceSpec(requirement, "class", "key", instanceClass, itemIndex, &key);
        // One item that is not loaded drops the whole model, not just this requirement.
        if (itemIndex == -1) {
            log("item " + key + " not loaded, skipping model " + file);
            return;
        }
        int32_t slot = 0;
        readIntAttribute(requirement, "slot", slot);
        // The entry is the person slot the item must be in: a weapon keeps its slot 0 or 1, a
        // projectile gives 2 and a carry item 4, whatever slot they state. Anything else, such as
        // a weapon with slot 3, stays at -1.
        int32_t entry = -1;
        if (instanceClass == INSTANCE_WEAPON && (slot == 0 || slot == 1))
            entry = slot;
        else if (instanceClass == INSTANCE_PROJECTILE)
            entry = 2;
        else if (instanceClass == INSTANCE_CARRY_ITEM)
            entry = 4;
        // Unlike an item that is not loaded, this drops only the requirement; the model is still
        // added.
        if (entry < 0) {
            log("WARNING, something went wrong when reading soldier model requirements");
            continue;
        }
        // Each entry holds one item, so a later requirement for the same entry replaces the
        // earlier one.
        requirements[size_t(entry)] = itemIndex;
    }

    group->addModel(modelName, requirements, rank.x, rank.y);
    reportLoadingProgress(mGame ? mGame->application() : nullptr, "faction, load soldier mesh " + modelName, -1.0f);
    TiXmlDocument document;
    if (path.empty() || !loadContentDocument(document, path)) {
        log("CHECK: soldier model file " + file + " not found, new way");
        fatalError();
    }
    reportLoadingProgress(mGame ? mGame->application() : nullptr, "faction, create soldier mesh " + modelName, -1.0f);
    // There may be no visual manager; then only this registration is left out, and the content
    // tables still load the model.
    if (Visual::ManagerInterface* visuals = mGame->getVisualManager())
        visuals->registerModel(modelName, &document);
    reportLoadingProgress(mGame ? mGame->application() : nullptr, "faction, create skeleton blueprints " + modelName,
                          -1.0f);
    mGame->getContent().loadModel(modelName, document, animations);
}

// Reads the models of a named file first and then the element's own model children. The root of
// that file goes through this same method, so it can name a further file in turn. With an empty
// path only the children count.
void FactionConfigLoader::loadModels(SoldierGroup* group, const TiXmlElement* element,
                                     const TiXmlDocument& animations) {
    const std::string path = findResourcePath(fileAttribute(element, ""), ContentTables::getSessionResourceGroup());
    if (!path.empty()) {
        log("loading models in " + path);
        // Guards the whole nested read and is released at the end of this block, before the
        // element's own models are read.
        ContentFileGuard guard(path);
        TiXmlDocument document;
        loadContentDocument(document, path);
        const TiXmlElement* models = document.FirstChildElement("models");
        requireLoaded(models != nullptr, "CHECK: models element not found");
        loadModels(group, models, animations);
    }
    for (const TiXmlElement* model = element->FirstChildElement("model"); model;
         model = model->NextSiblingElement("model")) {
        readSoldierModel(group, model, animations);
    }
}

// Tries the old form first and reads named soldier groups only if no soldier element gave a model
// file. The forms do not mix: one old form element is enough for the method to return before the
// second loop, and the named groups beside it are not read.
void FactionConfigLoader::readSoldierGroups(const TiXmlElement* element, int32_t index, int32_t& modelCounter) {
    Faction* faction = mGame->getRegistry().getFaction(index);
    if (!faction)
        return;
    const std::string animationsPath =
        findResourcePath("soldier_animations.xml", ContentTables::getSessionResourceGroup());
    reportLoadingProgress(mGame ? mGame->application() : nullptr, "faction, load soldier animations " + animationsPath,
                          -1.0f);
    // Parsed once here and handed to every model of the faction, in both forms; without it no
    // model can be loaded, so a failure stops the load.
    TiXmlDocument animations;
    if (animationsPath.empty() || !loadContentDocument(animations, animationsPath)) {
        log("CHECK: animation file " + animationsPath + " not found");
        fatalError();
    }

    // Old form: soldier elements that name model files straight away, all
    // for group "default".
    bool oldForm = false;
    for (const TiXmlElement* soldier = element->FirstChildElement("soldier"); soldier;
         soldier = soldier->NextSiblingElement("soldier")) {
        const std::string path =
            trimBlanks(findResourcePath(getAttribute(soldier, "file"), ContentTables::getSessionResourceGroup()));
        // A soldier element that leads to no file is not of the old form and is left to the second
        // loop.
        if (path.empty())
            continue;
        // Old form names come from the counter, not the file: entering with 3 and reading two
        // files gives soldier3 and soldier4 and leaves 5 for the next faction. Starting again at 0
        // for each faction would make their model names collide.
        const std::string modelName = "soldier" + std::to_string(modelCounter);
        faction->getSoldierGroup(0)->addModel(modelName, makeEmptySlotIndexList(), -1.0f, -1.0f);
        TiXmlDocument document;
        if (!loadContentDocument(document, path)) {
            log("CHECK: soldier model file " + path + " not found, old way");
            fatalError();
        }
        if (Visual::ManagerInterface* visuals = mGame->getVisualManager())
            visuals->registerModel(modelName, &document);
        mGame->getContent().loadModel(modelName, document, animations);
        ++modelCounter;
        oldForm = true;
    }
    // Character and ai elements are not read in the old form, so the group gets default-built
    // specifications.
    if (oldForm) {
        SoldierGroup* group = faction->getSoldierGroup(0);
        group->setCharacterSpec(new CharacterSpec());
        group->setCharacterAiSpec(new CharacterAiSpec());
        return;
    }

    for (const TiXmlElement* soldier = element->FirstChildElement("soldier"); soldier;
         soldier = soldier->NextSiblingElement("soldier")) {
        // A soldier element without a name works on group "default", which the faction element's
        // settings may already have filled.
        std::string name = getAttribute(soldier, "name");
        if (name.empty())
            name = "default";
        reportLoadingProgress(mGame ? mGame->application() : nullptr, "faction, soldier group " + name, -1.0f);
        // An existing group is reused, so two soldier elements with the same name build up one
        // group, the second on top of the first.
        const int32_t id = faction->findSoldierGroupId(name);
        SoldierGroup* group =
            id >= 0 ? faction->getSoldierGroup(id) : faction->addSoldierGroup(mGame->getContent().getTagId(name), name);

        const std::string copyFrom = getAttribute(soldier, "copy_from");
        if (!copyFrom.empty()) {
            log("copy_from = " + copyFrom);
            // Only groups that exist by now can be copied, so the source has to stand earlier in
            // the file or be there from the start; naming a later one stops the load.
            const int32_t sourceId = faction->findSoldierGroupId(copyFrom);
            if (sourceId < 0) {
                log("ERROR, couldn't find soldier group with name " + copyFrom);
                fatalError();
            }
            // The copy comes before the models, specifications and settings of this element, so
            // that these act on the copied group and are not overwritten by it.
            group->copyFrom(*faction->getSoldierGroup(sourceId));
        }

        // Direct model elements are read before any models element, wherever they stand in the
        // document.
        for (const TiXmlElement* model = soldier->FirstChildElement("model"); model;
             model = model->NextSiblingElement("model")) {
            readSoldierModel(group, model, animations);
        }
        for (const TiXmlElement* models = soldier->FirstChildElement("models"); models;
             models = models->NextSiblingElement("models")) {
            loadModels(group, models, animations);
        }

        // Without a character element the group keeps the specification it has; no default is made
        // here, unlike for ai below.
        if (const TiXmlElement* character = soldier->FirstChildElement("character")) {
            reportLoadingProgress(mGame ? mGame->application() : nullptr, "faction, load character specification",
                                  -1.0f);
            // A new loader for each element keeps one group's specification from carrying over
            // into the next.
            CharacterSpecLoader loader;
            loader.setContent(&mGame->getContent());
            loader.setPresentation(mGame);
            CharacterSpec::load(loader, character);
            group->setCharacterSpec(loader.getSpec());
        }
        // There are three cases: an ai element is loaded, a group with neither ai nor copy_from
        // gets a default specification, and a copying group without ai keeps what the copy left. A
        // default in the last case would undo the copy.
        if (const TiXmlElement* ai = soldier->FirstChildElement("ai")) {
            reportLoadingProgress(mGame ? mGame->application() : nullptr, "faction, load ai specification", -1.0f);
            CharacterAiConfigLoader loader;
            CharacterAiSpec::load(loader, ai);
            group->setCharacterAiSpec(loader.getTarget());
        } else if (copyFrom.empty()) {
            group->setCharacterAiSpec(new CharacterAiSpec());
        }

        readSoldierGroupSettings(soldier, group);
    }
    // Runs once after the loop, when every group has its final spawn score; inside the loop it
    // would miss the groups still to come.
    faction->accumulateSoldierGroupWeights();

    // Spawning draws only groups with a positive score, and a drawn group
    // must have a body to give.
    for (const auto& entry : faction->getSoldierGroups()) {
        const SoldierGroup& group = *entry.second;
        // A group with a score of 0 may go without a model, for instance one that serves only as a
        // copy_from source, so it raises no warning.
        if (group.getSpawnScore() > 0.0f && group.getModels().empty()) {
            log("WARNING, soldier group " + group.getName() + " of faction " + std::to_string(index) +
                " has spawn score " + floatText(group.getSpawnScore()) + " but no model");
        }
    }
}
