/*
 * Reads visual_item elements into definitions on the game's list. loadVisualItemsFile hands
 * elements to loadVisualItemList, which makes a new definition or, for an element naming a file,
 * loads that file by calling back and then applies the element to the last definition it added.
 * The list's growth shows whether a file added something, so loading must only append to it. The
 * loader needs its game set before the first element, because the list is reached through it.
 */
#include "config/VisualItemConfigLoader.h"

#include "app/ApplicationMode.h"
#include "app/Packages.h"
#include "app/headless/VisualEffectSystemInterface.h"
#include "config/ContentFiles.h"
#include "config/VisualItemSpec.h"
#include "core/Log.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "definitions/ElementReaders.h"
#include "game/facets/GameServices.h"

#include <tinyxml.h>

#include <memory>

void loadVisualItemsFile(VisualItemConfigLoader* loader, const std::string& path) {
    log("loading visual items in " + path);
    // Held until the function returns, so it also spans the files loaded from within this one.
    ContentFileGuard guard(path);
    TiXmlDocument document;
    loadContentDocument(document, path);
    if (!readListOrEntry(document, "visual_items", "visual_item",
                         [loader](const TiXmlElement* item) { loadVisualItemList(loader, item); })) {
        log("CHECK: visual_items or visual_item element not found");
        fatalError();
    }
}

void loadVisualItemList(VisualItemConfigLoader* loader, const TiXmlElement* element) {
    GameServices* game = loader->getGame();
    std::vector<VisualItemSpec*>& items = game->getContent().getVisualItems();
    const std::string file = getAttribute(element, "file");
    if (!file.empty()) {
        const size_t before = items.size();
        loadVisualItemsFile(loader, findResourcePath(file, ContentTables::getSessionResourceGroup()));
        // Only what the file added is amended, never an earlier definition.
        if (items.size() > before)
            readVisualItem(loader, element, *items.back());
        else
            log("WARNING, visual item file " + file + " added no visual item, nothing amended");
        return;
    }
    // Owned here until it is listed: reading its model can stop the program.
    std::unique_ptr<VisualItemSpec> spec(new VisualItemSpec());
    readVisualItem(loader, element, *spec);
    // Set before the push: an item joining a list of 5 gets index 5.
    spec->index = int32_t(items.size());
    items.push_back(spec.release());
}

void readVisualItem(VisualItemConfigLoader* loader, const TiXmlElement* element, VisualItemSpec& spec) {
    GameServices* game = loader->getGame();
    readModel(element->FirstChildElement("model"), spec.model, spec.texture, spec.textureRect,
              ContentTables::getSessionResourceGroup());
    readKeyAttribute(element, spec.key);
    reportLoadingProgress(game ? game->application() : nullptr, "visual item, " + spec.key, -1.0f);

    // Both from time_to_live, else from the minimum as it was; the maximum
    // takes the old minimum before min_time_to_live replaces it.
    float timeToLive = spec.minTimeToLive;
    // With the defaults 2 and 4, a time_to_live of 10 alone gives 10 and 10; adding a
    // max_time_to_live of 20 gives 10 to 20.
    readFloatAttribute(element, "time_to_live", timeToLive);
    spec.minTimeToLive = timeToLive;
    spec.maxTimeToLive = timeToLive;
    readFloatAttribute(element, "min_time_to_live", spec.minTimeToLive);
    readFloatAttribute(element, "max_time_to_live", spec.maxTimeToLive);

    Visual::EffectSystemInterface* effectSystem = game->getEffectSystem();
    for (const TiXmlElement* effect = element->FirstChildElement("effect"); effect;
         effect = effect->NextSiblingElement("effect")) {
        // Effects are added to those present, so an amending element extends the file's effects.
        spec.effects.add(readEffectEntry(effect, effectSystem));
    }
}
