/*
 * Turns the call elements of XML content into CallSpec records in the game's call list. An element
 * with a file attribute leads to loadCallsFile, which hands each call element it finds back to
 * loadCallElement, so a file may name further files; an element without one becomes a new record.
 * In both cases attributes go through readCallAttributes, and each round child through
 * loadCallRound. The context passed along holds the game and the last touched call, which links a
 * file's result to the element that named it.
 */
#include "items/CallLoadContext.h"

#include "app/ApplicationMode.h"
#include "app/Packages.h"
#include "core/Log.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "definitions/DefinitionWords.h"
#include "definitions/ElementReaders.h"
#include "definitions/ItemParameterReaders.h"
#include "definitions/ReaderSupport.h"
#include "definitions/TextHelpers.h"
#include "game/facets/GameServices.h"
#include "items/CallSpec.h"

#include <algorithm>
#include <vector>

namespace {

// CallSpec::formatInitiationComment searches for this same text; if the two spellings differed,
// the marker would stay in the formatted comment.
const char* const TARGET_POSITION_MARKER = "%target_position";

// An integer attribute as a flag; absent or not a number leaves it.
void readFlag(const TiXmlElement* element, const char* name, bool& flag) {
    int32_t value = 0;
    // Any number other than 0 sets the flag, so 2 and -1 count as true just as 1 does.
    if (readIntAttribute(element, name, value))
        flag = value != 0;
}

}  // namespace

void loadCallElement(CallLoadContext* context, const TiXmlElement* element) {
    GameServices* game = context->getGame();
    const std::string file = getAttribute(element, "file");
    if (!file.empty()) {
        const std::string path = findResourcePath(file, ContentTables::getSessionResourceGroup());
        // Only a call the file itself created or amended is amended, never an
        // older one that happens to be last in the list.
        CallSpec* touched = context->getLastTouched().readFile([&] { loadCallsFile(context, path); });
        // The element's attributes are read after the file's, so they win where both give a value.
        // Its rounds are added to the file's: a call with two rounds in the file and one in this
        // element ends with three.
        if (touched)
            readCallAttributes(context, element, *touched);
        return;
    }
    CallSpec* call = new CallSpec();
    readCallAttributes(context, element, *call);
    std::vector<CallSpec*>& calls = game->getContent().getCallSpecs();
    // Taken before the push, so the size is the position the call is about to get: with three
    // calls in the list, the new one has slot 3.
    call->slot = int32_t(calls.size());
    calls.push_back(call);
    // Lets an outer element that names the file being read find this call and amend it.
    context->getLastTouched().touch(call);
}

void loadCallsFile(CallLoadContext* context, const std::string& path) {
    log("loading calls in " + path);
    // The same context goes to each element, so a call made in a nested file is recorded where the
    // naming element looks for it.
    readContentFile(path, "calls", "call", "CHECK: calls or call element not found",
                    [context](const TiXmlElement* call) { loadCallElement(context, call); });
}

void readCallAttributes(CallLoadContext* context, const TiXmlElement* element, CallSpec& call) {
    GameServices* game = context->getGame();
    // The item part reads the key too.
    readItemParameters(game, element, call, ContentTables::getSessionResourceGroup());
    // Stands after the item part, since the message shows the key read there.
    reportLoadingProgress(game ? game->application() : nullptr, "call, " + call.key, -1.0f);

    const std::string first = readTranslatedAttribute(game, element, "initiation_comment1");
    const std::string second = readTranslatedAttribute(game, element, "initiation_comment2");
    // The parts are joined around the marker: "A" and "B" give the comment "A, %target_position,
    // B" and the radio text "A - B"; "A" alone gives "A, %target_position" and "A". With neither
    // part, both texts stay as they were.
    if (!first.empty() || !second.empty()) {
        call.initiationComment = (first.empty() ? std::string() : first + ", ") + TARGET_POSITION_MARKER +
                                 (second.empty() ? std::string() : ", " + second);
        call.radioViewText = first + (second.empty() ? std::string() : " - " + second);
    }
    // Read after the joined form, so a text given directly replaces the one built from the two
    // parts.
    game->readTranslatedText(element, "initiation_comment", call.initiationComment);
    game->readTranslatedText(element, "radio_view_text", call.radioViewText);
    game->readTranslatedText(element, "acknowledge_comment", call.acknowledgeComment);
    game->readTranslatedText(element, "launch_comment", call.launchComment);
    readFloatAttribute(element, "acknowledge_time", call.acknowledgeTime);
    readFlag(element, "notify_metagame", call.notifyMetagame);
    readFlag(element, "show_target_marker", call.showTargetMarker);
    readFlag(element, "consume_rp", call.consumeRp);

    std::vector<std::string> tags;
    readTagList(element, tags);
    // The tag can only switch the flag on; an amending element without it leaves an earlier true
    // in place.
    if (std::find(tags.begin(), tags.end(), "reinforcements") != tags.end())
        call.reinforcements = true;

    for (const TiXmlElement* round = element->FirstChildElement("round"); round;
         round = round->NextSiblingElement("round")) {
        loadCallRound(context, round, call);
    }
}

void loadCallRound(CallLoadContext* context, const TiXmlElement* element, CallSpec& call) {
    GameServices* game = context->getGame();
    // Starts from the defaults of CallRound, so an element without "instances" brings 8. An
    // amending element cannot change an existing round, only add one.
    CallRound round;
    readIntAttribute(element, "instances", round.instances);
    readInstanceClass(element, "instance_class", "instance_key", round.instanceClass, round.key);
    // A key wins over a tag: with both present the tag is not even read.
    if (round.key.empty())
        queryStringAttribute(element, "instance_tag", round.tag);
    queryBoolAttribute(element, "activated", round.activated);
    if (readVector3Attribute(element, "instance_spread", round.instanceSpread))
        logVerbose("instance spread = " + printed(round.instanceSpread));
    if (readVector3Attribute(element, "common_spread", round.commonSpread))
        logVerbose("common spread = " + printed(round.commonSpread));
    readFloatAttribute(element, "horizontal_offset_at_spawn", round.horizontalOffsetAtSpawn);
    readFloatAttribute(element, "vertical_offset_at_spawn", round.verticalOffsetAtSpawn);
    readFloatAttribute(element, "initial_speed_to_target", round.initialSpeedToTarget);
    readFloatAttribute(element, "launch_time", round.launchTime);
    readFloatAttribute(element, "spawn_time", round.spawnTime);
    if (queryStringAttribute(element, "spawn_comment", round.spawnComment))
        logVerbose("spawn comment = " + round.spawnComment);

    for (const TiXmlElement* effect = element->FirstChildElement("effect"); effect;
         effect = effect->NextSiblingElement("effect")) {
        // Only effects of class "launch" are kept; the others are passed over silently.
        if (getAttribute(effect, "class") != "launch")
            continue;
        EffectTableEntry entry;
        entry.key = 0;
        entry.contextIndex = -1;
        // Of the entry read from the element only the effect id is used; the key and context index
        // are the fixed ones set above.
        entry.effectId = readEffectEntry(effect, game->getEffectSystem()).effectId;
        round.launchEffects.add(entry);
    }
    for (const TiXmlElement* sound = element->FirstChildElement("sound"); sound;
         sound = sound->NextSiblingElement("sound")) {
        const std::string soundClass = getAttribute(sound, "class");
        // Any class other than "spawn", a missing one included, falls to key 0 and so plays at
        // launch.
        const int32_t key = soundClass == "spawn" ? 1 : 0;
        logVerbose("loading " + fileAttribute(sound, "") + " for " + std::to_string(key) + ", " + soundClass);
        round.sounds.add(readSoundEntry(game->getAuralManager(), sound, key));
    }
    for (const TiXmlElement* command = element->FirstChildElement("command"); command;
         command = command->NextSiblingElement("command")) {
        // Kept as text, so the round holds no pointer into the XML document it was read from.
        round.commands.push_back(printElement(command));
    }
    call.rounds.push_back(round);
}
