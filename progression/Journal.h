#pragma once

#include <string>
#include <vector>

class Game;
class TiXmlElement;

// The record of what the players achieved over a campaign.
class Journal {
public:
    Journal() = default;
    virtual ~Journal() = default;
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    void setGame(Game* game) { mGame = game; }
    Game* getGame() const { return mGame; }

    // Records the key as completed; a key already completed stays once.
    void completeKey(const std::string& key);
    const std::vector<std::string>& getCompletedKeys() const { return mCompletedKeys; }
    // The summary profile's journal element: one completed_entry per key.
    void readCompleted(const TiXmlElement* element);
    void writeCompleted(TiXmlElement* element) const;

private:
    Game* mGame = nullptr;
    // In completion order.
    std::vector<std::string> mCompletedKeys;
};
