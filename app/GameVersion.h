#pragma once

#include <string>

// The program's version text, shown in the banners and sent to the server list.
extern const char* const GAME_VERSION_TEXT;
const std::string& getGameVersion();
