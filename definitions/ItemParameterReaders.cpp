/*
 * Reads the parameters that carried items share: how they drop and are thrown, their stock levels,
 * state modifiers, capacity, prices and names. Most values are read in place, so what the record
 * held before the call acts as the default. Several attributes also set a related value, which a
 * more specific attribute read afterwards may override, so the order of those reads matters.
 * Sounds and the translated name go through the presentation, and the icon is checked by
 * requireResourceFile.
 */
#include "definitions/ItemParameterReaders.h"

#include "app/headless/AuralManagerInterface.h"
#include "core/Log.h"
#include "core/XmlUtil.h"
#include "definitions/Capacity.h"
#include "definitions/Commonness.h"
#include "definitions/DefinitionWords.h"
#include "definitions/ElementReaders.h"
#include "definitions/Modifiers.h"
#include "definitions/ReaderSupport.h"
#include "definitions/SoundTable.h"
#include "definitions/TextHelpers.h"
#include "game/facets/PresentationFacet.h"
#include "items/ItemDropParameters.h"
#include "items/ItemSpecification.h"
#include "items/ThrowParameters.h"

#include <tinyxml.h>


namespace {

std::string flag(bool value) {
    return value ? "1" : "0";
}

}  // namespace

void readItemDropParameters(PresentationFacet* presentation, const TiXmlElement* element,
                            ItemDropParameters& parameters) {
    if (!element)
        return;
    // Giving an up direction also switches ground alignment on. This is how a grenade, whose
    // constructor turns it off, can be aligned after all.
    if (readVector3Attribute(element, "on_ground_up", parameters.on_ground_up)) {
        parameters.groundAlign = true;
        logVerbose("on_ground_up = " + printed(parameters.on_ground_up));
    }
    // The radius doubles as the visible height, so it must be read before "visible_height". A
    // radius of 0.3 alone gives a height of 0.3; with a "visible_height" of 0.1 the height is 0.1.
    // Without a radius the height keeps its earlier value.
    if (readFloatAttribute(element, "radius", parameters.radius)) {
        parameters.visible_height = parameters.radius;
        logVerbose("radius = " + printed(parameters.radius));
    }
    readFloatAttribute(element, "visible_height", parameters.visible_height);
    logVerbose("visible_height = " + printed(parameters.visible_height));
    // The same pattern: the general factor also applies to player deaths until the specific
    // attribute, read next, replaces it. Swapping the two reads would lose the specific value.
    if (readFloatAttribute(element, "drop_count_factor_on_death", parameters.drop_count_factor_on_death))
        parameters.drop_count_factor_on_player_death = parameters.drop_count_factor_on_death;
    readFloatAttribute(element, "drop_count_factor_on_player_death", parameters.drop_count_factor_on_player_death);
    readFloatAttribute(element, "time_to_live_out_in_the_open", parameters.time_to_live_out_in_the_open);

    for (const TiXmlElement* sound = element->FirstChildElement("sound"); sound;
         sound = sound->NextSiblingElement("sound")) {
        // Sounds of other classes are skipped here. The impact sounds all go under key 0, so they
        // form one list in document order.
        if (getAttribute(sound, "class") != "impact")
            continue;
        parameters.impactSounds.add(readSoundEntry(presentation ? presentation->getAuralManager() : nullptr, sound, 0));
    }

    readFloatAttribute(element, "player_death_drop_owner_lock_time", parameters.player_death_drop_owner_lock_time);
}

void readCapacity(const TiXmlElement* element, Capacity& capacity) {
    readCountAttribute(element, "value", capacity.value);
    readFloatAttribute(element, "source_value", capacity.source_value);
    logVerbose("  capacity value=" + std::to_string(capacity.value) + " source_value=" +
               printed(capacity.source_value));
}

void readThrowParameters(const TiXmlElement* element, ThrowParameters& parameters) {
    if (!element)
        return;
    struct Field {
        const char* name;
        float* value;
    };
    // Each attribute name is paired with the address of its member, so reading and logging run
    // over the same table. A new parameter needs only a row here.
    const Field fields[] = {{"curve_height", &parameters.curve_height},
                            {"near_far_distance", &parameters.near_far_distance},
                            {"speed_estimation_far", &parameters.speed_estimation_far},
                            {"speed_estimation_near", &parameters.speed_estimation_near},
                            {"max_speed", &parameters.max_speed},
                            {"randomness", &parameters.randomness},
                            {"tweak_factor", &parameters.tweak_factor}};
    for (const Field& field : fields)
        readFloatAttribute(element, field.name, *field.value);
    // A second pass, so the log shows the final values, including those kept because their
    // attribute was absent.
    for (const Field& field : fields)
        logVerbose(std::string("  ") + field.name + ": " + printed(*field.value));
}

void readStockParameters(const TiXmlElement* element, Commonness& commonness, const Commonness* previous) {
    if (!element)
        return;
    readFloatAttribute(element, "value", commonness.value);
    // Needs the value read just above and the previous definition's finished level, so definitions
    // must be read in order. Values 0.5, 0.25 and 0.25 give levels 0.5, 0.75 and 1.0. A definition
    // without this element keeps the level it had, and the next one adds to that.
    commonness.checkLevel = previous ? previous->checkLevel + commonness.value : commonness.value;
    logVerbose("commonness check level: " + printed(commonness.checkLevel));
    queryBoolAttribute(element, "in_stock", commonness.in_stock);
    logVerbose("in stock: " + flag(commonness.in_stock));
    queryBoolAttribute(element, "can_respawn_with", commonness.can_respawn_with);
    logVerbose("can respawn with: " + flag(commonness.can_respawn_with));
}

void readCharacterStateModifier(const TiXmlElement* element, std::vector<CharacterStateModifier>& list,
                                const std::string& className) {
    // Both states start as death because readCharacterState leaves its output alone on an absent
    // or unknown word. Input "wound" with output "none" gives 3 -> 0; input "stun" alone gives 2
    // -> 1.
    int32_t input = HIT_STATE_DEATH;
    int32_t output = HIT_STATE_DEATH;
    readCharacterState(element, "input_character_state", input);
    readCharacterState(element, "output_character_state", output);
    bool consumes = true;
    queryBoolAttribute(element, "consumes_item", consumes);
    // The class name is used only in this log line; it is not stored in the modifier.
    logVerbose("  adding " + className + " modifier, " + std::to_string(input) + " -> " + std::to_string(output) +
               ", consumes_item=" + flag(consumes));
    CharacterStateModifier modifier;
    modifier.set(input, output, consumes);
    list.push_back(modifier);
}

void readItemParameters(PresentationFacet* presentation, const TiXmlElement* element, ItemSpecification& item,
                        const std::string& group) {
    if (!element)
        return;
    for (const TiXmlElement* child = element->FirstChildElement("capacity"); child;
         child = child->NextSiblingElement("capacity")) {
        // A fresh Capacity for each child, so an attribute missing from one level does not take
        // its value from the level before.
        Capacity capacity;
        readCapacity(child, capacity);
        item.capacityLevels.set(capacity);
    }

    if (const TiXmlElement* icon = element->FirstChildElement("hud_icon")) {
        item.hudIcon = fileAttribute(icon, "");
        logVerbose("hud_icon = " + item.hudIcon);
        // An icon that is named but missing from the group stops the program; an empty name
        // passes.
        requireResourceFile(item.hudIcon, group);
    }

    if (const TiXmlElement* inventory = element->FirstChildElement("inventory")) {
        readFloatAttribute(inventory, "encumbrance", item.encumbrance);
        logVerbose("encumbrance = " + printed(item.encumbrance));
        // "price" sets both prices, and the specific attributes read after it override one side:
        // price 10 with sell_price 4 buys at 10 and sells at 4. Without "price" the start is the
        // current buy price, which also replaces the earlier sell price unless "sell_price" is
        // given.
        float price = item.buyPrice;
        readFloatAttribute(inventory, "price", price);
        item.buyPrice = price;
        item.sellPrice = price;
        readFloatAttribute(inventory, "buy_price", item.buyPrice);
        logVerbose("buy_price = " + printed(item.buyPrice));
        readFloatAttribute(inventory, "sell_price", item.sellPrice);
        logVerbose("sell_price = " + printed(item.sellPrice));
    }

    std::string raw;
    const std::string text = readTranslatedAttribute(presentation, element, "name", &raw);
    // Name and nameKey change together or not at all, so an empty text keeps the earlier pair.
    if (!text.empty()) {
        item.name = text;
        item.nameKey = raw;
        logVerbose("  name: " + text);
    }

    readKeyAttribute(element, item.key);
    queryBoolAttribute(element, "draggable", item.draggable);
}
