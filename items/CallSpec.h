#pragma once

#include "items/ItemSpecification.h"

#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <vector>

// One round of a call: what it brings, named by key or else by tag.
struct CallRound {
    int32_t instances = 8;
    // An instance class; 8 is none.
    int32_t instanceClass = 0;
    std::string key;
    std::string tag;
    // The definitions the key or tag names, filled once all are loaded.
    std::vector<int32_t> indexes;
};

// A radio call's definition; it begins with its item part.
class CallSpec : public ItemSpecification {
public:
    CallSpec() = default;
    CallSpec(const CallSpec&) = delete;
    CallSpec& operator=(const CallSpec&) = delete;

    // The position in the game's call list.
    int32_t getIndex() const { return index; }
    // The initiation comment with every "%target_position" replaced by the
    // target's x and z, truncated to whole numbers; empty without a comment.
    std::string formatInitiationComment(const Ogre::Vector3& target) const;

    int32_t index = -1;
    std::string initiationComment;
    std::vector<CallRound> rounds;
};
