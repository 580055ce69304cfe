/*
 * Turns the carry_item elements of XML content into CarryItemSpec records in the game's list.
 * loadCarryItemElement either follows a file attribute into loadCarryItemsFile, which calls it
 * back for each item found, or creates a record itself. readCarryItemAttributes fills a new record
 * and also amends one that a file has just produced. The shared context remembers the last touched
 * definition, which is how an element finds the record to amend.
 */
#include "items/CarryItemLoadContext.h"

#include "app/ApplicationMode.h"
#include "app/Packages.h"
#include "core/Log.h"
#include "core/XmlUtil.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/ContentTables.h"
#include "definitions/ElementReaders.h"
#include "definitions/ItemParameterReaders.h"
#include "definitions/LoaderHelpers.h"
#include "definitions/ReaderSupport.h"
#include "game/facets/GameServices.h"

#include <cctype>
#include <vector>

namespace {

// True when the name ends in ".xml" in any letter case, so "Items.XML" counts and "items.xml.bak"
// does not.
bool namesXmlFile(const std::string& file) {
    const std::string suffix = ".xml";
    // Without this check the subtraction below would wrap round for a short name and substr would
    // throw.
    if (file.size() < suffix.size())
        return false;
    std::string tail = file.substr(file.size() - suffix.size());
    // The cast to unsigned char matters for bytes above 127: tolower is undefined for negative
    // values other than EOF.
    for (char& c : tail)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == suffix;
}

// The value starts at 0, so a modifier element without one sets the target to 0 instead of leaving
// it alone.
void readCarryItemValueModifier(const TiXmlElement* modifier, const std::string& className, ValueModifier& target) {
    float value = 0.0f;
    readFloatAttribute(modifier, "value", value);
    target.set(value);
    logVerbose("  adding " + className + " modifier, " + printed(value));
}

// A later value modifier of a class replaces the earlier one; state
// modifiers add up.
void readCarryItemModifiers(const TiXmlElement* element, ItemModifiers& modifiers) {
    // A modifier whose class is none of those below is skipped without a log line.
    for (const TiXmlElement* modifier = element->FirstChildElement("modifier"); modifier;
         modifier = modifier->NextSiblingElement("modifier")) {
        const std::string className = getAttribute(modifier, "class");
        if (className == "projectile_hit_result")
            readCharacterStateModifier(modifier, modifiers.projectile_hit_result, className);
        else if (className == "projectile_blast_result")
            readCharacterStateModifier(modifier, modifiers.projectile_blast_result, className);
        else if (className == "melee_hit_result")
            readCharacterStateModifier(modifier, modifiers.melee_hit_result, className);
        else if (className == "speed")
            readCarryItemValueModifier(modifier, className, modifiers.speed);
        else if (className == "hit_success_probability")
            readCarryItemValueModifier(modifier, className, modifiers.hit_success_probability);
        else if (className == "backpack_weight_capacity")
            readCarryItemValueModifier(modifier, className, modifiers.backpack_weight_capacity);
        else if (className == "detectability")
            readCarryItemValueModifier(modifier, className, modifiers.detectability);
        else if (className == "night_detectability")
            readCarryItemValueModifier(modifier, className, modifiers.night_detectability);
    }
}

}  // namespace

void loadCarryItemElement(CarryItemLoadContext* context, const TiXmlElement* element) {
    GameServices* game = context->getGame();
    const std::string file = fileAttribute(element, "");
    if (!file.empty()) {
        log("loading carry items in " + file);
        const std::string path = findResourcePath(file, ContentTables::getSessionResourceGroup());
        // Only a definition the file itself created or amended is amended,
        // never an older one that happens to be last in the list.
        CarryItemSpec* touched = context->getLastTouched().readFile([&] { loadCarryItemsFile(context, path); });
        // An element naming an .xml file serves only to load it, and its other attributes are
        // ignored. With any other ending, the element's attributes are applied on top of the
        // definition the file produced.
        if (touched && !namesXmlFile(file))
            readCarryItemAttributes(context, element, *touched);
        return;
    }
    CarryItemSpec* definition = new CarryItemSpec();
    // The definition is filled before it joins the list, so the search by slot made during the
    // reading cannot meet a half-read new entry.
    readCarryItemAttributes(context, element, *definition);
    std::vector<CarryItemSpec*>& definitions = game->getContent().getCarryItemSpecs();
    // The size before the push is the new entry's position: the first definition gets index 0.
    definition->index = int32_t(definitions.size());
    definitions.push_back(definition);
    // Recorded last, so that an element naming the file this one stands in can amend the finished
    // definition.
    context->getLastTouched().touch(definition);
}

void loadCarryItemsFile(CarryItemLoadContext* context, const std::string& path) {
    log("->" + path);
    readContentFile(path, "carry_items", "carry_item", "CHECK: carry_items or carry_item element not found",
                    [context](const TiXmlElement* item) { loadCarryItemElement(context, item); });
}

void readCarryItemAttributes(CarryItemLoadContext* context, const TiXmlElement* element, CarryItemSpec& definition) {
    GameServices* game = context->getGame();
    // The slot has to be read first, because the search for a previous definition below goes by
    // it.
    if (readIntAttribute(element, "slot", definition.slot))
        logVerbose("  slot: " + std::to_string(definition.slot));
    readModel(element->FirstChildElement("model"), definition.model, definition.texture, definition.rect,
              ContentTables::getSessionResourceGroup());
    readItemDropParameters(game, element, definition.dropParameters);
    // Looks among the definitions of the same slot that the list already holds. The definition
    // itself is passed as well, since an amended one is in that list while a new one is not.
    const CarryItemSpec* previous =
        previousDefinitionItem(game->getContent().findCarryItemSpecsBySlot(definition.slot), &definition);
    // The previous definition's commonness goes along as a reference for the reader, or null when
    // the slot has no earlier definition.
    readStockParameters(element->FirstChildElement("commonness"), definition.commonness,
                        previous ? &previous->commonness : nullptr);
    readItemParameters(game, element, definition, ContentTables::getSessionResourceGroup());
    // Must precede the progress report, which names the item by its key.
    readKeyAttribute(element, definition.key);
    reportLoadingProgress(game ? game->application() : nullptr, "item, " + definition.key, -1.0f);
    readTagList(element, definition.tags);
    // When a definition is amended, a value modifier such as speed replaces the one from the file,
    // while a hit result modifier is added to those already there.
    readCarryItemModifiers(element, definition.modifiers);
    queryStringAttribute(element, "transform_on_consume", definition.transform_on_consume);
}
