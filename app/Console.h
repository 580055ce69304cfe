#pragma once

#include <string>

// Written to standard output before every console line.
constexpr const char* CONSOLE_INDENT = "   ";

// The operator console. The base does nothing; the server's console reads
// standard input on a thread of its own.
class Console {
public:
    enum Mode { HELD = 0, PEEK = 1, READING = 2 };

    Console() = default;
    virtual ~Console() = default;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Runs the command handed over by the reader, if any; every fixed step.
    virtual void poll(float dt) { (void)dt; }
    virtual void print(const std::string& text) { (void)text; }
    virtual void setMode(int mode) { (void)mode; }
};
