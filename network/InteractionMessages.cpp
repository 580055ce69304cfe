/*
 * Brings text, chat, sounds and score lines to players, and carries them to other machines as
 * events. An operation picks a stream (global, one peer's or the one for a character's position),
 * records its arguments untranslated, and then applies them here unless skipsApply says no.
 * Translation, replacements and faction filters come after recording, so a replaying machine does
 * them with its own language and player. Some operations return on empty text before recording,
 * others record it all the same.
 */
#include "network/Interaction.h"

#include "app/Application.h"
#include "app/ChatLog.h"
#include "app/headless/AuralManagerInterface.h"
#include "app/headless/VisualHudInterface.h"
#include "config/CharacterSpec.h"
#include "core/StringUtil.h"
#include "factions/Faction.h"
#include "game/facets/GameServices.h"
#include "game/facets/MetaGameEvents.h"
#include "network/EventFields.h"
#include "network/InteractionEvents.h"
#include "soldiers/Character.h"
#include "world/ObjectRegistry.h"

// Messages, chat, sound and display.

namespace {

// The sound manager's load value for the event sounds.
const int32_t SOUND_PRIORITY = 100;

// The pairs as the receiving side holds them: ascending keys, a repeated
// key's later value.
std::map<std::string, std::string> orderedPairs(const Interaction::Replacements& replacements) {
    // The map sorts the keys and lets a later pair overwrite an earlier one: the pairs b=1, a=2,
    // b=3 become a=2, b=3. Without this, the order of the pairs could give a different text here
    // than on the receiving side.
    std::map<std::string, std::string> ordered;
    for (const auto& pair : replacements)
        ordered[pair.first] = pair.second;
    return ordered;
}

// Each key's occurrences become its value's translation, keys in ascending
// order; the keys are plain substrings.
std::string replacePairs(PresentationFacet& presentation, std::string text,
                         const Interaction::Replacements& replacements) {
    // Replacements run one after another on the same text, so a later key also matches inside an
    // earlier key's translation. If A translates to "B" and B to "x", the text "A" ends as "x".
    for (const auto& pair : orderedPairs(replacements))
        replaceAll(text, pair.first, presentation.getText(pair.second, false));
    return text;
}

}  // namespace

void Interaction::announce(const std::string& text, bool replaying) {
    // Empty text is dropped before recording, so no event goes out for it.
    if (text.empty())
        return;
    record(mGlobalStream, replaying, AnnounceEvent{text});
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->showHudMessage(text);
}

bool AnnounceEvent::replay(Interaction& to, GameServices&) const {
    to.announce(text.get(), true);
    return true;
}

void Interaction::chat(int32_t machineId, Character* sender, const std::string& fullText, int32_t chatKind,
                       bool replaying) {
    // A line comes from a player: every other player gets no more of it than
    // the chat log keeps.
    const std::string text = fullText.substr(0, ChatLog::MAX_TEXT_LENGTH);
    // The event takes the shortened text, not the full one, so the limit holds for what is sent as
    // well as for what is shown here.
    record(mGlobalStream, replaying, ChatEvent{machineId, sender, text, chatKind});
    if (skipsApply(replaying) || !mGame)
        return;
    // This gets the text before any conversion, and also for lines of the local machine, which the
    // chat log below leaves out.
    if (MetaGameEvents* metaGame = mGame->getMetaGameInterface())
        metaGame->sendChatEvent(text, machineId, chatKind);
    const Application* application = mGame->application();
    const bool legacy = application && application->languageEncoding().legacy;
    // A line from this machine is not added here. Others are converted unless the language uses
    // the legacy encoding; a missing application counts as not legacy. Converting after the cut
    // matters, since one Latin-1 byte above 0x7F becomes two in UTF-8.
    if (machineId != mGame->getLocalMachineId())
        mGame->addChatLine(machineId, legacy ? text : latin1ToUtf8(text), chatKind);
}

bool ChatEvent::replay(Interaction& to, GameServices&) const {
    to.chat(machineId, sender, text.get(), chatKind, true);
    return true;
}

void Interaction::showMessage(bool translate, const std::string& textKey, int32_t factionId,
                              const Ogre::Vector3& position, float priority, const Replacements& replacements,
                              Character* speaker, bool replaying) {
    if (textKey.empty())
        return;
    // Recorded ahead of the faction test, so the message goes out even when the local player
    // belongs to another faction; the replaying machine tests its own player.
    record(mGlobalStream, replaying,
           ShowMessageEvent{translate, textKey, factionId, position.x >= 0.0f, position, priority, replacements,
                            speaker});
    if (skipsApply(replaying) || !mGame)
        return;
    // A factionId of -1 reaches any player. With factionId 1, a player of faction 0 sees nothing.
    const int32_t playerFaction = mGame->getPlayerFactionId();
    if (factionId != -1 && factionId != playerFaction)
        return;
    std::string text = textKey;
    // The text is looked up for the addressed faction; a message to everybody has none and uses
    // faction 0.
    if (translate)
        text = factionText(mGame->getRegistry(), factionId < 0 ? 0 : factionId, textKey);
    text = replacePairs(*mGame, text, replacements);
    // The sign of position.x picks the channel: zero or more means a place on the map, and the
    // speaker is then ignored. A negative x means no place, so the speaker says it, or the
    // commander if there is no speaker. With a place but no HUD, nothing is shown.
    if (position.x >= 0.0f) {
        if (Visual::HudInterface* hud = mGame->getHud())
            hud->showMessage(text, position, 1, factionId);
    } else if (speaker) {
        speaker->say(text);
    } else {
        mGame->addCommanderMessage(text, COMMANDER_COLOUR, 8.0f, priority);
    }
}

bool ShowMessageEvent::replay(Interaction& to, GameServices&) const {
    to.showMessage(translate, textKey.get(), factionId, position, priority, replacements.get(), speaker, true);
    return true;
}

void Interaction::showMessageToPlayer(bool translate, const std::string& textKey, int32_t machineId,
                                      const Ogre::Vector3& position, const Replacements& replacements,
                                      bool replaying) {
    if (textKey.empty())
        return;
    // The event is the one showMessage uses, so the receiver replays it through showMessage and
    // not through this method. Faction -1 gets it past the filter there, and the null speaker
    // makes a message without a place come from the commander.
    record(getPeerStream(machineId), replaying,
           ShowMessageEvent{translate, textKey, -1, position.x >= 0.0f, position, 1.0f, replacements, nullptr});
    // Only the server's own machine shows it here; the others get the event.
    if (skipsApply(replaying) || !mGame || machineId != 0)
        return;
    const int32_t playerFaction = mGame->getPlayerFactionId();
    std::string text = textKey;
    // Uses the local player's own faction for the wording, where showMessage uses the addressed
    // one; a negative faction falls back to 0.
    if (translate)
        text = factionText(mGame->getRegistry(), playerFaction < 0 ? 0 : playerFaction, textKey);
    text = replacePairs(*mGame, text, replacements);
    if (position.x >= 0.0f) {
        if (Visual::HudInterface* hud = mGame->getHud())
            hud->showMessage(text, position, 0, -1);
    } else {
        mGame->addCommanderMessage(text, COMMANDER_COLOUR, 8.0f, 1.0f);
    }
}

void Interaction::notify(bool translate, const std::string& textKey, const Replacements& replacements,
                         const std::string& category, bool replaying) {
    record(mGlobalStream, replaying, NotifyEvent{translate, textKey, replacements, category});
    if (skipsApply(replaying) || !mGame)
        return;
    std::string text = textKey;
    // Replacements apply only to translated text; otherwise the key is shown exactly as given. The
    // "misc" category bypasses the faction wording, and without a faction 0 the key itself serves
    // as the text.
    if (translate) {
        if (category == "misc")
            text = mGame->getText(textKey, true);
        else if (mGame->getRegistry().getFaction(0))
            text = factionText(mGame->getRegistry(), 0, textKey);
        text = replacePairs(*mGame, text, replacements);
    }
    mGame->showHudMessage(text);
}

bool NotifyEvent::replay(Interaction& to, GameServices&) const {
    to.notify(translate, textKey.get(), replacements.get(), category.get(), true);
    return true;
}

void Interaction::setMapViewOverlay(const std::string& texture, bool replaying) {
    record(mGlobalStream, replaying, SetMapViewOverlayEvent{texture});
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->setMapViewOverlay(texture);
}

bool SetMapViewOverlayEvent::replay(Interaction& to, GameServices&) const {
    to.setMapViewOverlay(texture.get(), true);
    return true;
}

void Interaction::setScoreEntry(int32_t lineId, const std::pair<std::string, Ogre::ColourValue>& entry,
                                bool replaying) {
    // The pair travels as two separate fields, which the replay joins again before calling back.
    record(mGlobalStream, replaying, SetScoreEntryEvent{lineId, entry.first, entry.second});
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->setScoreEntry(lineId, entry);
}

bool SetScoreEntryEvent::replay(Interaction& to, GameServices&) const {
    to.setScoreEntry(lineId, {text.get(), colour}, true);
    return true;
}

void Interaction::setScoreMaxText(const std::string& text, bool replaying) {
    record(mGlobalStream, replaying, SetScoreMaxTextEvent{text});
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->setScoreMaxText(text);
}

bool SetScoreMaxTextEvent::replay(Interaction& to, GameServices&) const {
    to.setScoreMaxText(text.get(), true);
    return true;
}

// The text is spoken as given, with no translation or replacements, which is why this one works
// without mGame.
void Interaction::characterSayPlain(Character* character, const std::string& text, bool replaying) {
    record(characterPositionStream(character), replaying, CharacterSayPlainEvent{character, text});
    if (skipsApply(replaying) || !character)
        return;
    character->say(text);
}

bool CharacterSayPlainEvent::replay(Interaction& to, GameServices&) const {
    to.characterSayPlain(character, text.get(), true);
    return true;
}

void Interaction::characterSay(Character* character, const std::string& key, const Replacements& replacements,
                               bool replaying) {
    // The event holds the key and not the chosen line. A replaying machine makes its own getRandom
    // call, so the wording may differ between machines.
    record(characterPositionStream(character), replaying, CharacterSayEvent{character, key, replacements});
    if (skipsApply(replaying) || !character || !mGame)
        return;
    CharacterSpec* spec = character->getCharacterSpec();
    // A soldier without a spec still reaches say, with an empty text.
    const std::string text = spec ? spec->texts.getRandom(key) : std::string();
    character->say(replacePairs(*mGame, text, replacements));
}

bool CharacterSayEvent::replay(Interaction& to, GameServices&) const {
    to.characterSay(character, key.get(), replacements.get(), true);
    return true;
}

void Interaction::setSoundtrack(const std::string& fileName, bool enabled, bool replaying) {
    record(mGlobalStream, replaying, SetSoundtrackEvent{fileName, enabled});
    // An empty name is recorded but neither starts nor stops anything, even with enabled false.
    if (skipsApply(replaying) || !mGame || fileName.empty())
        return;
    Aural::ManagerInterface* sound = mGame->getAuralManager();
    // Without a sound manager the id stays -1 and no sound call is made, but the game's soundtrack
    // name is still updated below: the file name when enabled, an empty one when not.
    const int32_t soundId = sound ? sound->soundIndex(fileName, SOUND_PRIORITY) : -1;
    if (enabled) {
        if (sound)
            sound->startSoundtrack(soundId);
        mGame->setSoundtrack(fileName);
    } else {
        if (sound)
            sound->endSoundtrack(soundId);
        mGame->setSoundtrack(std::string());
    }
}

bool SetSoundtrackEvent::replay(Interaction& to, GameServices&) const {
    to.setSoundtrack(fileName.get(), enabled, true);
    return true;
}

void Interaction::playSound(const std::string& fileName, int32_t machineId, int32_t factionId, bool replaying) {
    // A negative machineId addresses everybody through the global stream, any other value just
    // that peer. The cast gives both branches one common type.
    std::ostream& stream = machineId < 0 ? static_cast<std::ostream&>(mGlobalStream) : getPeerStream(machineId);
    record(stream, replaying, PlaySoundEvent{fileName, machineId, factionId});
    if (skipsApply(replaying) || !mGame || fileName.empty())
        return;
    // Filtered after recording, like the messages: -1 passes for any player, another value only
    // for a player of that faction.
    if (factionId != -1 && factionId != mGame->getPlayerFactionId())
        return;
    Aural::ManagerInterface* sound = mGame->getAuralManager();
    if (!sound)
        return;
    const int32_t soundId = sound->soundIndex(fileName, SOUND_PRIORITY);
    // A negative index means there is no sound to play, so an unknown file is passed over
    // silently.
    if (soundId >= 0)
        sound->playSound(soundId, 1.0f);
}

bool PlaySoundEvent::replay(Interaction& to, GameServices&) const {
    to.playSound(fileName.get(), machineId, factionId, true);
    return true;
}
