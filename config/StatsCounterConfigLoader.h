#pragma once

#include <cstdint>
#include <string>

class GameServices;

// Hands the map configuration's achievement elements to the stats counter
// configuration reader, and carries what the reading of nested files needs.
class StatsCounterConfigLoader {
public:
    // Files naming files deeper than this are not read.
    static const int32_t MAX_FILE_DEPTH = 8;

    StatsCounterConfigLoader() = default;
    ~StatsCounterConfigLoader() = default;
    StatsCounterConfigLoader(const StatsCounterConfigLoader&) = delete;
    StatsCounterConfigLoader& operator=(const StatsCounterConfigLoader&) = delete;

    void setGame(GameServices* game) { mGame = game; }
    GameServices* getGame() const { return mGame; }

    // A map change of a running server must not stop it: broken definitions
    // and files are then logged and skipped instead of halting.
    void setSkipBroken(bool skip) { mSkipBroken = skip; }
    bool skipsBroken() const { return mSkipBroken; }

    // The integrity test's constant followed by its word (the config.xml
    // options stats_counter_constant and stats_counter_word); empty
    // validates nothing.
    void setIntegrityKey(const std::string& key) { mIntegrityKey = key; }
    const std::string& getIntegrityKey() const { return mIntegrityKey; }

    // Files being read, the outermost first.
    int32_t getFileDepth() const { return mFileDepth; }
    void enterFile() { ++mFileDepth; }
    void leaveFile() { --mFileDepth; }

private:
    GameServices* mGame = nullptr;
    std::string mIntegrityKey;
    int32_t mFileDepth = 0;
    bool mSkipBroken = false;
};
