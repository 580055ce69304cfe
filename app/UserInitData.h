#pragma once

#include <OgreColourValue.h>

#include <cstdint>
#include <string>

// One player (one machine) as the server knows it. The game keeps one per
// machine id; a client sends its own in the join input.
struct UserInitData {
    bool active;
    int32_t faction_id = 0;
    std::string name;
    // An alpha below 0.5 means that no colour was chosen.
    Ogre::ColourValue color = Ogre::ColourValue(1.0f, 1.0f, 1.0f, 0.0f);
    uint64_t platform_id = 0;
    std::string platform_text;
    std::string squad_tag;
    std::string digest;
    bool penalty = false;
    std::string rid;

    explicit UserInitData(bool isActive = false) : active(isActive) {}

    bool isActive() const { return active; }
    void setActive(bool isActive) { active = isActive; }

    // Keeps a tag of one to three ASCII letters, clears anything else.
    void validateSquadTag();
    bool hasColour() const;
    void resetColour();
    // A name travels as one line: line feeds become blanks.
    void cleanName();
};
