#pragma once

// The content the battle was loaded from: packages and map folder, tags,
// definitions by index and kind, configurations and soldier models. The game
// owns one and hands it out by reference.
class ContentTables {
public:
    ContentTables() = default;
    ContentTables(const ContentTables&) = delete;
    ContentTables& operator=(const ContentTables&) = delete;
};
