#pragma once

#include "factions/FactionControl.h"

#include <cstdint>
#include <iosfwd>
#include <sstream>

class BlockGrid;
class Faction;

// Orders to one faction. Applying passes each order on to the faction;
// recording writes it into the order stream, which the server sends to the
// faction's players. A client replays the stream it receives.
class FactionController : public FactionControl {
public:
    // The ids of the orders in the stream.
    static const int32_t SET_ATTACK_TARGET = 0;
    static const int32_t SET_ATTACK_START = 1;
    static const int32_t SET_MARKER = 2;
    static const int32_t REMOVE_MARKER = 3;

    FactionController() = default;
    FactionController(const FactionController&) = delete;
    FactionController& operator=(const FactionController&) = delete;

    void setAttackTarget(WorldBlock* block) override;
    void setAttackStart(WorldBlock* block) override;
    void setMarker(uint32_t id, const Marker& marker) override;
    void removeMarker(uint32_t id) override;
    ~FactionController() override = default;

    // The grid resolves the blocks of replayed orders; without one they
    // name no block.
    void bind(BlockGrid* grid, Faction* faction) {
        mGrid = grid;
        mFaction = faction;
    }
    Faction* getFaction() const { return mFaction; }
    void setApplying(bool on) { mApplying = on; }
    bool isApplying() const { return mApplying; }
    void setRecording(bool on) { mRecording = on; }
    bool isRecording() const { return mRecording; }

    // The orders recorded since the last clear.
    std::ostringstream& getStream() { return mStream; }
    void clearStream() { mStream.str(std::string()); }
    // Applies every order of a stream the server sent, recording none. The
    // bytes come from outside: an unknown order id is logged and ends the
    // stream, and so does a record cut short.
    void replay(std::istream& in);

private:
    void recordBlock(int32_t orderId, const WorldBlock* block);

    bool mApplying = true;
    bool mRecording = false;
    Faction* mFaction = nullptr;
    BlockGrid* mGrid = nullptr;
    std::ostringstream mStream;
};
