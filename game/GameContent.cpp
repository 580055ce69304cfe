/*
 * Builds the game's content from a map configuration in three passes, each of which parses the
 * configuration anew into a document that lives only as long as the call. The first pass makes the
 * factions, the second fills the shared content tables and hands them to the factions' soldier
 * groups, and the third reads the soldiers and then binds animations and links between
 * definitions. The passes match a faction by the position of its element alone, so they must see
 * the same configuration and run in that order. Mesh loading walks the filled tables and passes
 * parsed XML models to the visual manager.
 */
#include "game/Game.h"

#include "app/AppData.h"
#include "app/Application.h"
#include "app/Packages.h"
#include "app/headless/AuralManagerInterface.h"
#include "app/headless/VisualManagerInterface.h"
#include "config/ChatHotkey.h"
#include "config/ContentFiles.h"
#include "config/DefinitionLinks.h"
#include "config/FactionConfigLoader.h"
#include "config/JournalConfig.h"
#include "config/ModelBlueprint.h"
#include "config/RewardConfig.h"
#include "config/SoldierGroup.h"
#include "config/SquadConfig.h"
#include "config/StatsCounterConfigLoader.h"
#include "config/VisualItemConfigLoader.h"
#include "config/VisualItemSpec.h"
#include "core/BinaryStream.h"
#include "core/Log.h"
#include "core/TextConverter.h"
#include "core/XmlUtil.h"
#include "definitions/BulletSpec.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/ProjectileLoader.h"
#include "definitions/VehicleLoaderContext.h"
#include "definitions/WeaponLoader.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "items/CallLoadContext.h"
#include "items/CarryItemLoadContext.h"
#include "progression/StatsCounterConfig.h"

#include <OgreString.h>
#include <tinyxml.h>

#include <memory>
#include <sstream>
#include <utility>

// The three passes over the map configuration and the readers they hand its
// elements to.

namespace {

// The first map_config element, or the check line and the halt.
const TiXmlElement* requireMapConfig(const TiXmlDocument& document) {
    const TiXmlElement* mapConfig = document.FirstChildElement("map_config");
    if (!mapConfig) {
        log("CHECK: map_config element not found");
        fatalError();
    }
    return mapConfig;
}

// Each faction element with its position, which is the faction's index.
template <typename Visit>
void forEachFaction(const TiXmlElement* mapConfig, Visit visit) {
    int32_t index = 0;
    // Siblings with other names do not advance the index: factions that stand first and fourth
    // among the children of map_config still get 0 and 1.
    for (const TiXmlElement* element = mapConfig->FirstChildElement("faction"); element;
         element = element->NextSiblingElement("faction"), ++index) {
        visit(element, index);
    }
}

// Reads the direct children of the given name in document order, each with a fresh loader, so
// nothing a loader gathers from one element carries over to the next. The caller names Loader and
// the compiler deduces Read, which lets the same loop take plain functions and lambdas.
template <typename Loader, typename Read>
void loadChildElements(Game* game, const TiXmlElement* parent, const char* name, Read read) {
    for (const TiXmlElement* element = parent->FirstChildElement(name); element;
         element = element->NextSiblingElement(name)) {
        Loader loader;
        loader.setGame(game);
        read(&loader, element);
    }
}

// This wrapper and the four after it give the different loader types one plain signature, so that
// loadMapConfigResources can keep them in a table of function pointers.
void loadWeaponElements(Game* game, const TiXmlElement* parent, const char* name) {
    loadChildElements<WeaponLoader>(game, parent, name, loadWeaponFile);
}

void loadProjectileElements(Game* game, const TiXmlElement* parent, const char* name) {
    // The lambda supplies the third argument, because loadChildElements calls its reader with a
    // loader and an element only.
    loadChildElements<ProjectileLoader>(game, parent, name, [](ProjectileLoader* loader, const TiXmlElement* e) {
        loadProjectileFile(loader, e, nullptr);
    });
}

void loadCarryItemElements(Game* game, const TiXmlElement* parent, const char* name) {
    loadChildElements<CarryItemLoadContext>(game, parent, name, loadCarryItemElement);
}

void loadVehicleElements(Game* game, const TiXmlElement* parent, const char* name) {
    loadChildElements<VehicleLoaderContext>(game, parent, name, loadVehicleFile);
}

void loadCallElements(Game* game, const TiXmlElement* parent, const char* name) {
    loadChildElements<CallLoadContext>(game, parent, name, loadCallElement);
}

// Without an achievement element nothing happens, not even the progress report or the reading of
// the integrity key.
void loadAchievements(Game* game, const TiXmlElement* mapConfig) {
    if (mapConfig->FirstChildElement("achievement")) {
        reportLoadingProgress(game, "achievements", -1.0f);
        // A running server's map change (a map has loaded before) must not
        // stop the server over a broken achievement file.
        const Application* app = game->application();
        // False on the first load and when there is no application; the loaders are then told not
        // to skip broken files.
        const bool mapChange = app && !app->loadedMap().mapLocation.empty();
        // Read once before the loop, since every element gets its own loader and would otherwise
        // need the key read again.
        const std::string integrityKey =
            app && app->appData() ? readStatsCounterIntegrityKey(app->appData()->path(AppData::CONFIG_FILE)) : std::string();
        for (const TiXmlElement* element = mapConfig->FirstChildElement("achievement"); element;
             element = element->NextSiblingElement("achievement")) {
            StatsCounterConfigLoader loader;
            loader.setGame(game);
            loader.setSkipBroken(mapChange);
            loader.setIntegrityKey(integrityKey);
            loadStatsCounterConfig(&loader, element, false);
        }
    }
}

}  // namespace

// Fills the caller's document from the custom configuration text if the content tables hold one,
// and from the file called mapConfigName otherwise. Whether parsing succeeded is not passed on;
// the callers look for the map_config element instead.
void Game::loadMapConfigDocument(TiXmlDocument& document) {
    if (!contentTables->getCustomMapConfig().empty()) {
        log("loading custom map config");
        parseContentText(document, contentTables->getCustomMapConfig(), "custom map config");
        return;
    }
    const std::string path = findResourcePath(mapConfigName, ContentTables::getSessionResourceGroup());
    log("loading map config " + path);
    loadContentDocument(document, path);
}

// Looks for the scene inside the map configuration first and in scene.xml second. The returned
// element belongs to the document it was found in, either the one behind mapConfig or the document
// argument, so both must outlive its use. With a null mapConfig the document argument first takes
// the map configuration and then, if that has no scene, scene.xml.
const TiXmlElement* Game::getSceneElement(const TiXmlElement* mapConfig, TiXmlDocument& document) {
    if (!mapConfig) {
        loadMapConfigDocument(document);
        mapConfig = document.FirstChildElement("map_config");
    }
    if (mapConfig) {
        if (const TiXmlElement* scene = mapConfig->FirstChildElement("scene"))
            return scene;
    }
    loadContentDocument(document, findResourcePath("scene.xml", ContentTables::getSessionResourceGroup()));
    const TiXmlElement* scene = document.FirstChildElement("scene");
    // Callers use the result without a null test, so a scene missing from both places has to end
    // the program here.
    if (!scene) {
        log("CHECK: scene element not found");
        fatalError();
    }
    return scene;
}

// First pass. A faction element either names a file of its own or describes the faction inline,
// and the index is handed on in both cases.
void Game::loadMapConfigFactions() {
    log("loading factions in map config");
    TiXmlDocument document;
    loadMapConfigDocument(document);
    const TiXmlElement* mapConfig = requireMapConfig(document);
    std::ostringstream address;
    // The cast to an integer makes the stream write plain decimal digits; a pointer would be
    // formatted in whatever way the library chooses.
    address << reinterpret_cast<uintptr_t>(this);
    log("loading map config, game=" + address.str());

    FactionConfigLoader loader;
    loader.setGame(this);
    forEachFaction(mapConfig, [&](const TiXmlElement* element, int32_t index) {
        const std::string file = getAttribute(element, "file");
        if (!file.empty()) {
            log("loading faction in " + file);
            loader.loadFactionFile(findResourcePath(file, ContentTables::getSessionResourceGroup()), index);
        } else {
            loader.createFaction(element, index);
        }
    });

    // Sized only after the loop, from what the registry then holds. The call replaces the whole
    // list, so each faction starts with an empty text in white and no earlier entry survives.
    scoreEntries.assign(objectRegistry->getFactions().size(), std::make_pair(std::string(), Ogre::ColourValue::White));
    log("map config factions loaded");
}

// Second pass. The order of the steps matters: all definitions are read first, then counted and
// completed, and only then given to the soldier groups, whose factions read their own resource
// settings after that.
void Game::loadMapConfigResources() {
    log("loading resources in map config");
    reportLoadingProgress(this, "load map config xml", -1.0f);
    TiXmlDocument document;
    loadMapConfigDocument(document);
    const TiXmlElement* mapConfig = requireMapConfig(document);

    using ElementReader = void (*)(Game*, const TiXmlElement*, const char*);
    // The plural serves both as the progress label and as the name of the list element, the
    // singular as the name of one definition's element.
    struct Kind {
        const char* plural;
        const char* singular;
        ElementReader read;
    };
    // The kinds are read in row order, so all weapons of the map configuration have been read
    // before the first projectile, and all vehicles before the first call.
    const Kind kinds[] = {{"weapons", "weapon", loadWeaponElements},
                          {"projectiles", "projectile", loadProjectileElements},
                          {"carry_items", "carry_item", loadCarryItemElements},
                          {"vehicles", "vehicle", loadVehicleElements},
                          {"calls", "call", loadCallElements}};
    for (const Kind& kind : kinds) {
        reportLoadingProgress(this, kind.plural, -1.0f);
        // Definitions directly under map_config come before those inside lists, wherever they
        // stand in the file. With two weapons lists and one loose weapon between them, the loose
        // one is read first, then the lists in document order.
        kind.read(this, mapConfig, kind.singular);
        for (const TiXmlElement* list = mapConfig->FirstChildElement(kind.plural); list;
             list = list->NextSiblingElement(kind.plural)) {
            kind.read(this, list, kind.singular);
        }
    }
    // Spawn and item events name a definition of these kinds in one byte.
    const std::pair<const char*, size_t> counts[] = {{"weapon", contentTables->getWeaponSpecs().size()},
                                                     {"projectile", contentTables->getProjectileSpecs().size()},
                                                     {"carry_item", contentTables->getCarryItemSpecs().size()},
                                                     {"vehicle", contentTables->getVehicleSpecs().size()},
                                                     {"call", contentTables->getCallSpecs().size()}};
    for (const auto& count : counts) {
        // A count equal to INDEX_BYTE_COUNT still passes: indices start at 0, so the highest one
        // is then one below it. The program stops here because a larger index would not fit the
        // byte that names it.
        if (count.second > size_t(INDEX_BYTE_COUNT)) {
            log("ERROR, too many " + std::string(count.first) + " definitions, " + std::to_string(count.second) +
                ", more than the " + std::to_string(INDEX_BYTE_COUNT) + " one byte can name");
            fatalError();
        }
    }

    // A reference into the content tables, so the changes below take effect there at once.
    // Clearing first drops the tags of an earlier load, and the set keeps a layer that is named
    // twice only once.
    std::set<std::string>& layerTags = contentTables->getLayerTags();
    layerTags.clear();
    if (mapConfig->FirstChildElement("include_layer")) {
        reportLoadingProgress(this, "include_layer", -1.0f);
        for (const TiXmlElement* layer = mapConfig->FirstChildElement("include_layer"); layer;
             layer = layer->NextSiblingElement("include_layer")) {
            const std::string name = getAttribute(layer, "name");
            if (!name.empty())
                layerTags.insert(name);
        }
    }

    // Checked once complete: files, overrides and redefinitions build them.
    for (const VehicleSpec* vehicle : contentTables->getVehicleSpecs())
        checkVehicleTires(*vehicle);

    // Turns tag names into ids, in the order of the names. The ids are appended to what the
    // definition holds, so running this loop twice over the same definitions would list each id
    // twice.
    for (WeaponSpec* weapon : contentTables->getWeaponSpecs()) {
        for (const std::string& name : weapon->tagNames)
            weapon->tagIds.push_back(contentTables->getTagId(name));
    }

    reportLoadingProgress(this, "squad configs", -1.0f);
    {
        SquadConfigLoader loader(getContent());
        loadSquadConfigs(&loader, findResourcePath("all_squad_configs.xml", ContentTables::getSessionResourceGroup()));
    }

    // A reward_config element in the map replaces rewards.xml altogether: a single one is enough
    // to keep the file from being read, and the two are not merged.
    if (mapConfig->FirstChildElement("reward_config")) {
        reportLoadingProgress(this, "reward config", -1.0f);
        for (const TiXmlElement* element = mapConfig->FirstChildElement("reward_config"); element;
             element = element->NextSiblingElement("reward_config")) {
            RewardConfigLoader loader(getContent());
            loadRewardConfigElement(&loader, element);
        }
    } else {
        RewardConfigLoader loader(getContent());
        loadRewardConfigs(&loader, findResourcePath("rewards.xml", ContentTables::getSessionResourceGroup()));
    }

    if (const TiXmlElement* journalElement = mapConfig->FirstChildElement("journal"))
        loadJournalConfig(*this, journalElement);

    // Each faction's group 0 starts with the complete tables, and a faction without that group is
    // passed over. This must follow the reading of all definitions and come before the faction
    // resources below, which then work on a group that already holds everything.
    log("enabling all resources for all factions");
    for (const auto& entry : objectRegistry->getFactions()) {
        if (SoldierGroup* group = entry.second->getSoldierGroup(0)) {
            group->setWeapons(contentTables->getWeaponSpecs());
            group->setProjectiles(contentTables->getProjectileSpecs());
            group->setCarryItems(contentTables->getCarryItemSpecs());
            group->setVehicles(contentTables->getVehicleSpecs());
            group->setCalls(contentTables->getCallSpecs());
        }
    }

    log("setting up initial faction resources");
    if (mapConfig->FirstChildElement("faction")) {
        reportLoadingProgress(this, "faction resources", -1.0f);
        FactionConfigLoader loader;
        loader.setGame(this);
        // The index agrees with the one loadMapConfigFactions used, because both count the faction
        // elements of the same configuration through forEachFaction.
        forEachFaction(mapConfig, [&](const TiXmlElement* element, int32_t index) {
            const std::string file = fileAttribute(element, "");
            if (!file.empty())
                loader.loadFactionResources(findResourcePath(file, ContentTables::getSessionResourceGroup()), index);
            else
                loader.loadFactionResourcesElement(element, index);
        });
    }
    log("map config weapons loaded");

    loadAchievements(this, mapConfig);

    // The first entry of an index stays: the user's own file wins over the
    // package's, and that over the map configuration's.
    if (const Application* app = application()) {
        if (const AppData* data = app->appData())
            loadHotkeys(data->path("hotkeys.xml"), hotkeys);
    }
    loadHotkeys(findResourcePath("hotkeys.xml", ContentTables::getSessionResourceGroup()), hotkeys);
    if (mapConfig->FirstChildElement("hotkey"))
        readHotkey(mapConfig, hotkeys);

    {
        // Owns the parsed scene.xml when the map configuration has no scene of its own, so it has
        // to live as long as the scene pointer is used.
        TiXmlDocument sceneDocument;
        const TiXmlElement* scene = getSceneElement(mapConfig, sceneDocument);
        // Either manager may be null, and its part of the scene is then skipped while the rest is
        // still read.
        if (visualManager) {
            if (const TiXmlElement* camera = scene->FirstChildElement("camera"))
                visualManager->configureCamera(camera);
        }
        if (auralManager) {
            if (const TiXmlElement* listener = scene->FirstChildElement("listener"))
                auralManager->configureListener(listener);
        }
        // The value -1 stands for not set. The visual manager hears of a size only if the
        // attribute parses as a number and that number is not -1; otherwise it keeps the size it
        // has.
        float voxelSize = -1.0f;
        if (TextConverter::tryParseReal(getAttribute(scene->FirstChildElement("character"), "voxel_size"),
                                        voxelSize) &&
            voxelSize != -1.0f && visualManager) {
            visualManager->setVoxelSize(voxelSize);
        }
    }

    // These ids come from the same getTagId that filled the weapons' tagIds above, so they can be
    // compared with those as plain integers.
    contentTables->setTargetTagId(contentTables->getTagId("target"));
    contentTables->setDeniedInPenaltyTagId(contentTables->getTagId("denied_in_penalty"));
}

// Third pass. It needs the factions of the first pass and the definitions of the second, since it
// reads soldiers by faction index and ends with steps over the whole content tables.
void Game::loadMapConfigSoldiers() {
    log("loading soldiers in map config");
    TiXmlDocument document;
    loadMapConfigDocument(document);
    const TiXmlElement* mapConfig = requireMapConfig(document);

    // Declared outside the loop and handed to both readers, so there is one counter for the whole
    // map and not one for each faction.
    int32_t modelCounter = 0;
    FactionConfigLoader loader;
    loader.setGame(this);
    forEachFaction(mapConfig, [&](const TiXmlElement* element, int32_t index) {
        const std::string file = getAttribute(element, "file");
        if (!file.empty()) {
            reportLoadingProgress(this, "soldiers, " + file, -1.0f);
            loader.loadFactionSoldiers(findResourcePath(file, ContentTables::getSessionResourceGroup()), index,
                                       modelCounter);
        } else {
            reportLoadingProgress(this, "soldiers", -1.0f);
            loader.readSoldierGroups(element, index, modelCounter);
        }
    });

    // The bindings and links work on the complete tables and not on one faction, so they run once,
    // after the last faction's soldiers have been read.
    reportLoadingProgress(this, "vehicle slot animation binding", -1.0f);
    bindVehicleSlotAnimations(*contentTables);
    reportLoadingProgress(this, "weapon animation binding", -1.0f);
    bindWeaponAnimations(*contentTables);
    reportLoadingProgress(this, "soldiers", -1.0f);
    resolveTransformLinks(*contentTables);
    reportLoadingProgress(this, "soldiers", -1.0f);
    resolveWeaponSpawnInstances(*contentTables);
    reportLoadingProgress(this, "calls", -1.0f);
    resolveCallInstances(*contentTables);
    log("map config soldiers loaded");
}

namespace {

// Shared by the definition models and by the fixed meshes in loadItemMeshes.
const char* const ITEM_MESH_MATERIAL = "Weapon3dPixel";

// Parses the XML model of every definition that names one (".mesh" models
// are the engine's own) and hands the documents to the visual manager once
// all have parsed; a model that does not parse stops the program. The label
// names the definition in the failure line.
template <typename Spec, typename Model, typename Label>
void loadDefinitionMeshes(Game* game, const std::vector<Spec*>& specs, const std::string& kind, Model model,
                          Label label) {
    // Holding the documents by pointer means that a growing vector moves pointers and not whole
    // XML trees. All of them are freed on return, so the visual manager can rely on a document
    // only until then.
    std::vector<std::pair<std::string, std::unique_ptr<TiXmlDocument>>> documents;
    for (const Spec* spec : specs) {
        const std::string name = model(*spec);
        // Ogre's endsWith lowers the case of the name's ending by default, so a name ending in
        // ".MESH" is skipped too.
        if (name.empty() || Ogre::StringUtil::endsWith(name, ".mesh"))
            continue;
        reportLoadingProgress(game, "parse " + kind + " mesh, " + name, -1.0f);
        std::unique_ptr<TiXmlDocument> document(new TiXmlDocument());
        if (!loadContentDocument(*document, findResourcePath(name, ContentTables::getSessionResourceGroup()))) {
            log("CHECK: " + name + " loading failed, " + label(*spec));
            fatalError();
        }
        // Names are not checked for repeats: two definitions that share a model have it parsed and
        // handed over twice.
        documents.emplace_back(name, std::move(document));
    }
    for (const auto& entry : documents) {
        reportLoadingProgress(game, "load " + kind + " mesh, " + entry.first, -1.0f);
        // The test sits here and not before the parsing, so a model that does not parse stops a
        // program without a visual manager as well.
        if (Visual::ManagerInterface* visuals = game->getVisualManager())
            visuals->createItemMesh(entry.first, entry.second.get(), ITEM_MESH_MATERIAL);
    }
}

// The failure label for definitions that have a key; bullets are labelled by their name instead.
template <typename Spec>
std::string keyLabel(const Spec& spec) {
    return "key=" + spec.key;
}

}  // namespace

// The items file has to be read first, because the meshes are found by walking the list of visual
// items in the content tables.
void Game::loadVisualItems() {
    reportLoadingProgress(this, "visual items", -1.0f);
    VisualItemConfigLoader loader;
    loader.setGame(this);
    loadVisualItemsFile(&loader, findResourcePath("all_visual_items.xml", ContentTables::getSessionResourceGroup()));
    loadDefinitionMeshes(
        this, contentTables->getVisualItems(), "visual item", [](const VisualItemSpec& spec) { return spec.model; },
        keyLabel<VisualItemSpec>);
}

// Walks the tables as they stand, so it must run after the definitions have been loaded. Grenades
// and bullets keep their model name in the projectile part of their definition, hence the longer
// lambdas.
void Game::loadItemMeshes() {
    loadDefinitionMeshes(
        this, contentTables->getWeaponSpecs(), "weapon", [](const WeaponSpec& spec) { return spec.meshName; },
        keyLabel<WeaponSpec>);
    loadDefinitionMeshes(
        this, contentTables->getProjectileSpecs(), "grenade",
        [](const GrenadeSpec& spec) { return spec.projectile.meshName; }, keyLabel<GrenadeSpec>);
    loadDefinitionMeshes(
        this, contentTables->getCarryItemSpecs(), "carry item", [](const CarryItemSpec& spec) { return spec.model; },
        keyLabel<CarryItemSpec>);
    loadDefinitionMeshes(
        this, contentTables->getBulletSpecs(), "bullet",
        [](const BulletSpec& spec) { return spec.projectile.meshName; },
        [](const BulletSpec& spec) { return "name=" + spec.name; });

    // The soldiers' knife and the backpacks: a missing file gives the visual
    // manager an empty document.
    const struct {
        const char* file;
        const char* mesh;
        // A null progress text means no report of its own, so the small backpack loads under the
        // report of the large one.
        const char* progress;
    } fixedMeshes[] = {{"knife.xml", "knife", "knife"},
                       {"backpack.xml", "backpack", "backpack"},
                       {"backpack_small.xml", "backpack_small", nullptr}};
    for (const auto& fixed : fixedMeshes) {
        if (fixed.progress)
            reportLoadingProgress(this, fixed.progress, -1.0f);
        // A new document for each mesh, gone at the end of the round, so the pointer given to
        // createItemMesh holds only during that round.
        TiXmlDocument document;
        loadContentDocument(document, findResourcePath(fixed.file, ContentTables::getSessionResourceGroup()));
        if (visualManager)
            visualManager->createItemMesh(fixed.mesh, &document, ITEM_MESH_MATERIAL);
    }
}
