#pragma once

#include <cstdint>
#include <map>
#include <string>

class TiXmlElement;

// A numbered canned chat text and the channel it goes to.
struct ChatHotkey {
    enum Channel : int32_t { SCREEN = 0, FACTION = 1, SQUAD = 2 };

    int32_t index = -1;
    std::string text;
    int32_t channel = SCREEN;
    // Only the word "screen" itself sets it; unknown words give channel 0
    // without it.
    bool screen = false;
};

// By index; an index keeps its first entry.
using HotkeyTable = std::map<int32_t, ChatHotkey>;

// A missing or broken file adds nothing.
void loadHotkeys(const std::string& path, HotkeyTable& table);
// The element's hotkey children; one without an index of 0 or more is skipped.
void readHotkey(const TiXmlElement* element, HotkeyTable& table);
