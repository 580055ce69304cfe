#pragma once

// Text keys with their translated variants.
class TextTable {
public:
    TextTable() = default;
    virtual ~TextTable() = default;
};
