#pragma once

#include "core/Handle.h"

#include <cstdint>
#include <string>
#include <vector>

class BlockGrid;
class Character;
class ObjectRegistry;
class TeamInfo;
class WorldBlock;

// A short conversation between two soldiers of a squad: the lines of one
// dialogue, one text variant for all of them, spoken in turn 3 s apart
// through the speakers' controls.
class SquadChatter {
public:
    SquadChatter() = default;
    ~SquadChatter();
    SquadChatter(const SquadChatter&) = delete;
    SquadChatter& operator=(const SquadChatter&) = delete;

    void setOwner(TeamInfo* owner) { mOwner = owner; }

    // Nothing without participants; else speaks line 0 of the key at once.
    void start(const std::string& key, int32_t variant);
    // The line clock; nothing while idle.
    void update(float dt);
    // Lets the participants go and turns idle.
    void stop();
    // A null character gives an empty entry.
    void addParticipant(Character* character);
    // Not guarding, within 15 of the nearest other participant and without a
    // move order.
    bool canJoin(const Character* character) const;
    // Says the current line, or stops when the speaker may not speak or the
    // dialogue has no such line.
    void speakLine();

    // The requirements every speaker must meet while the dialogue runs.
    void setRequirements(bool vehicleOnly, bool mustStayClose) {
        mVehicleOnly = vehicleOnly;
        mMustStayClose = mustStayClose;
    }
    bool isVehicleOnly() const { return mVehicleOnly; }
    bool mustStayClose() const { return mMustStayClose; }
    bool isRunning() const { return mVariant >= 0; }
    int32_t getVariant() const { return mVariant; }
    int32_t getLineIndex() const { return mLineIndex; }
    int32_t getSpeakerIndex() const { return mSpeakerIndex; }
    const std::string& getDialogueKey() const { return mDialogueKey; }
    const std::vector<ZKT::Handle<Character>>& getParticipants() const { return mParticipants; }

private:
    void clearParticipants();

    TeamInfo* mOwner = nullptr;
    std::vector<ZKT::Handle<Character>> mParticipants;
    int32_t mVariant = -1;
    int32_t mLineIndex = 0;
    int32_t mSpeakerIndex = 0;
    float mLineTimer = 0.0f;
    std::string mDialogueKey;
    bool mVehicleOnly = false;
    bool mMustStayClose = false;
};

// No base within 3 steps of the block and no combat in the 5 x 5 blocks
// around it.
bool isQuietBlock(const BlockGrid& grid, const ObjectRegistry& registry, const WorldBlock* block);
// The faction is active and no other one is.
bool isOnlyActiveFaction(const ObjectRegistry& registry, int32_t factionId);
