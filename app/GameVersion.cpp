/*
 * Holds the version text and hands it out as one shared string, built on the first call.
 */
#include "app/GameVersion.h"

const char* const GAME_VERSION_TEXT = "1.70.3";

const std::string& getGameVersion() {
    static const std::string version = GAME_VERSION_TEXT;
    return version;
}
