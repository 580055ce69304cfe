/*
 * Routes each recorded event to a text stream chosen by audience: everyone, one world block or one
 * machine. The private helpers turn a character, position or machine id into a stream, and a place
 * that cannot be resolved becomes index -1, which lands in the fallback stream. Lookups mark what
 * they hand out, and clearStreams relies on those marks, so a stream must be fetched again after
 * each clear before it is written.
 */
#include "network/Interaction.h"

#include "factions/Faction.h"
#include "game/facets/GameServices.h"
#include "soldiers/Character.h"
#include "world/BlockGrid.h"
#include "world/ObjectRegistry.h"

// Each operation records first (its event, whose fields are listed in
// network/InteractionEvents.h) and applies after, so that an event is in
// its stream before any event its apply causes.

// A faction's texts are the dialogue of its default soldier group; none
// without the faction.
std::string Interaction::factionText(const ObjectRegistry& registry, int32_t factionId, const std::string& key) {
    const Faction* faction = registry.getFaction(factionId);
    return faction ? faction->getDialogueText(key) : std::string();
}

const Ogre::ColourValue Interaction::COMMANDER_COLOUR = Ogre::ColourValue::White;

const char* const Interaction::BASE_OWNER_FAILED =
    "CHECK: interaction, govern area set failed, invalid governarea";
const char* const Interaction::BASE_COUNTDOWN_FAILED =
    "CHECK: interaction, govern area timer set failed, invalid governarea";

// Without a game there are no block streams, so every block index leads to the fallback.
Interaction::Interaction(GameServices* game) : mGame(game) {
    size_t blocks = game ? game->getBlockGrid().getWorldBlocks().size() : 0;
    mBlockStreams.reserve(blocks);
    for (size_t i = 0; i < blocks; ++i)
        mBlockStreams.push_back(std::make_unique<std::ostringstream>());
    mBlockStreamHandedOut.assign(blocks, false);
    // An index is listed at most once between clears, so this capacity suffices.
    mHandedOutBlockStreams.reserve(blocks);
}

std::ostringstream& Interaction::getBlockStream(int32_t index) {
    if (index < 0 || size_t(index) >= mBlockStreams.size())
        return mFallbackStream;
    // Asking for block 3 twice lists it once; the flag guards the list against duplicates.
    if (!mBlockStreamHandedOut[size_t(index)]) {
        mBlockStreamHandedOut[size_t(index)] = true;
        mHandedOutBlockStreams.push_back(index);
    }
    return *mBlockStreams[size_t(index)];
}

std::ostringstream& Interaction::getPeerStream(int32_t machineId) {
    // A new id inserts a null entry, filled at once because clearStreams dereferences every entry.
    std::unique_ptr<std::ostringstream>& stream = mPeerStreams[machineId];
    if (!stream)
        stream = std::make_unique<std::ostringstream>();
    mPeerStreamHandedOut = true;
    return *stream;
}

std::string Interaction::getPeerStreamText(int32_t machineId) const {
    if (!mPeerStreamHandedOut)
        return std::string();
    // Uses find so that reading an unknown machine adds no entry.
    const auto found = mPeerStreams.find(machineId);
    return found == mPeerStreams.end() ? std::string() : found->second->str();
}

void Interaction::clearStreams() {
    mGlobalStream.str(std::string());
    for (int32_t index : mHandedOutBlockStreams) {
        mBlockStreams[size_t(index)]->str(std::string());
        // Flag and list must be reset together: a flag left set would keep the block off the list,
        // and its next events would survive the following clear.
        mBlockStreamHandedOut[size_t(index)] = false;
    }
    mHandedOutBlockStreams.clear();
    if (mPeerStreamHandedOut) {
        for (auto& entry : mPeerStreams)
            entry.second->str(std::string());
        mPeerStreamHandedOut = false;
    }
    mFallbackStream.str(std::string());
}

// Goes by the block the character is assigned to, whereas characterPositionStream looks the block
// up from its coordinates.
std::ostream& Interaction::characterBlockStream(const Character* character) {
    const WorldBlock* block = character ? character->getWorldBlock() : nullptr;
    return getBlockStream(block && mGame ? mGame->getBlockGrid().getBlockIndex(block) : -1);
}

std::ostream& Interaction::characterPositionStream(const Character* character) {
    return getBlockStream(character && mGame ? mGame->getBlockGrid().getBlockIndexAt(character->getPosition()) : -1);
}

std::ostream& Interaction::positionStream(const Ogre::Vector3& position) {
    return getBlockStream(mGame ? mGame->getBlockGrid().getBlockIndexAt(position) : -1);
}

std::ostream& Interaction::globalOrPeerStream(int32_t machineId) {
    // Only -1 means everyone; -2 would get a peer stream of its own.
    if (machineId == -1)
        return mGlobalStream;
    return getPeerStream(machineId);
}
