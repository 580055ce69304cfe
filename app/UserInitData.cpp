/*
 * Brings a player's name, squad tag and colour into a form the server accepts, changing the fields
 * in place.
 */
#include "app/UserInitData.h"

#include <algorithm>

namespace {

const size_t MAX_SQUAD_TAG_LENGTH = 3;

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

void UserInitData::validateSquadTag() {
    // An empty tag passes; "ABCD" is emptied, not cut to "ABC".
    if (squad_tag.size() > MAX_SQUAD_TAG_LENGTH ||
        !std::all_of(squad_tag.begin(), squad_tag.end(), isAsciiLetter))
        squad_tag.clear();
}

bool UserInitData::hasColour() const { return color.a >= 0.5f; }

void UserInitData::resetColour() { color = Ogre::ColourValue(1.0f, 1.0f, 1.0f, 0.0f); }

void UserInitData::cleanName() { std::replace(name.begin(), name.end(), '\n', ' '); }
