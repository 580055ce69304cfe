#pragma once

#include "app/Console.h"

#include <string>
#include <vector>

namespace TestSupport {

// A console that keeps the lines printed on it and the modes it was given.
class RecordingConsole : public Console {
public:
    void print(const std::string& text) override { lines.push_back(text); }
    void setMode(int mode) override { modes.push_back(mode); }

    std::vector<std::string> lines;
    std::vector<int> modes;
};

}  // namespace TestSupport
