#include "factions/SquadChatter.h"

#include "config/CharacterSpec.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "factions/TeamInfo.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterController.h"
#include "soldiers/Person.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

namespace {

// Set on a soldier while his AI guards a spot.
const int32_t GUARDING_STATE_FLAG = 12;
// A participant this far (straight line) from the nearest other one drops out.
const float CHATTER_MAX_SPACING = 15.0f;
const float CHATTER_LINE_INTERVAL = 3.0f;
// A base this many steps of isNear away keeps the block from being quiet.
const int32_t QUIET_BASE_STEPS = 3;

}  // namespace

SquadChatter::~SquadChatter() {
    stop();
}

void SquadChatter::start(const std::string& key, int32_t variant) {
    if (mParticipants.empty())
        return;
    mVariant = variant;
    mLineIndex = 0;
    mSpeakerIndex = 0;
    mDialogueKey = key;
    speakLine();
}

void SquadChatter::update(float dt) {
    if (mVariant < 0)
        return;
    mLineTimer -= dt;
    if (mLineTimer >= 0.0f)
        return;
    if (mSpeakerIndex >= 0 && size_t(mSpeakerIndex) < mParticipants.size()) {
        // Straight on the soldier: releasing the look is not a request.
        if (Character* previous = mParticipants[size_t(mSpeakerIndex)].get())
            previous->aim(false, Ogre::Vector3::ZERO);
    }
    ++mLineIndex;
    ++mSpeakerIndex;
    if (size_t(mSpeakerIndex) >= mParticipants.size())
        mSpeakerIndex = 0;
    speakLine();
}

// Also drops the requirements, so setRequirements must be called again before the next dialogue.
// Key and indices stay until start sets them.
void SquadChatter::stop() {
    clearParticipants();
    mVariant = -1;
    mVehicleOnly = false;
    mMustStayClose = false;
}

void SquadChatter::clearParticipants() {
    for (ZKT::Handle<Character>& participant : mParticipants)
        participant.release();
    mParticipants.clear();
}

void SquadChatter::addParticipant(Character* character) {
    mParticipants.push_back(character ? character->acquireHandle() : ZKT::Handle<Character>());
}

bool SquadChatter::canJoin(const Character* character) const {
    if (!character || character->isStateFlagSet(GUARDING_STATE_FLAG))
        return false;
    bool anyOther = false;
    float nearest = 0.0f;
    // The character himself and handles that no longer give a character are passed over. With
    // nobody else left the distance does not matter, which lets the first participant in.
    for (const ZKT::Handle<Character>& participant : mParticipants) {
        const Character* other = participant.get();
        if (!other || other == character)
            continue;
        const float distance = other->getPosition().distance(character->getPosition());
        if (!anyOther || distance < nearest)
            nearest = distance;
        anyOther = true;
    }
    if (anyOther && nearest >= CHATTER_MAX_SPACING)
        return false;
    const Person* person = character->getPerson();
    return !(person && person->hasMoveOrder());
}

void SquadChatter::speakLine() {
    Character* speaker = mSpeakerIndex >= 0 && size_t(mSpeakerIndex) < mParticipants.size()
                             ? mParticipants[size_t(mSpeakerIndex)].get()
                             : nullptr;
    // Squad and requirements can change between two lines, so each line checks them again. A
    // speaker who is neither the leader nor a member any more ends the dialogue for all.
    if (!speaker || (mVehicleOnly && !speaker->isInVehicle()) || (mMustStayClose && !canJoin(speaker)) ||
        !mOwner || (speaker != mOwner->getLeader() && mOwner->findMemberIndex(speaker) < 0)) {
        stop();
        return;
    }
    const std::string lineKey = mDialogueKey + std::to_string(mLineIndex);
    const CharacterSpec* spec = speaker->getCharacterSpec();
    CharacterController* controller = speaker->getController();
    // An empty text is the normal end of a dialogue, as no line count is stored.
    if (!spec || spec->texts.get(lineKey, mVariant).empty() || !controller) {
        stop();
        return;
    }
    controller->sayPhrase(lineKey, false, mVariant);
    if (mMustStayClose) {
        Ogre::Vector3 centre = Ogre::Vector3::ZERO;
        int32_t count = 0;
        for (const ZKT::Handle<Character>& participant : mParticipants) {
            if (const Character* character = participant.get()) {
                centre += character->getPosition();
                ++count;
            }
        }
        // Those who must stay close look at the middle of the group. With one character left the
        // middle would be his own position, so he is not told to aim.
        if (count > 1) {
            centre /= float(count);
            centre.y = 0.0f;
            controller->aim(true, centre);
        }
    }
    mLineTimer = CHATTER_LINE_INTERVAL;
}

bool isQuietBlock(const BlockGrid& grid, const ObjectRegistry& registry, const WorldBlock* block) {
    if (!block)
        return false;
    for (const GovernArea* base : registry.getGovernAreas()) {
        const WorldBlock* baseBlock = base ? base->getWorldBlock() : nullptr;
        if (baseBlock && baseBlock->isNear(block, QUIET_BASE_STEPS))
            return false;
    }
    int32_t column = 0;
    int32_t row = 0;
    block->getGridIndex(column, row);
    int32_t firstColumn = 0;
    int32_t firstRow = 0;
    // The last column and row start below the first, so the loops do nothing if the range is not
    // filled in.
    int32_t lastColumn = -1;
    int32_t lastRow = -1;
    grid.getWideBlockRange(column, row, firstColumn, firstRow, lastColumn, lastRow, 1);
    for (int32_t c = firstColumn; c <= lastColumn; ++c) {
        for (int32_t r = firstRow; r <= lastRow; ++r) {
            const WorldBlock* near = grid.getBlock(c, r);
            if (near && near->hasCombat())
                return false;
        }
    }
    return true;
}

bool isOnlyActiveFaction(const ObjectRegistry& registry, int32_t factionId) {
    for (const auto& entry : registry.getFactions()) {
        const Faction* faction = entry.second;
        if (!faction)
            continue;
        const bool isTheFaction = entry.first == factionId;
        // Fails in both directions: when the faction itself is inactive and when another one is
        // active.
        if (isTheFaction != faction->isActive())
            return false;
    }
    return true;
}
