#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ApplicationMode;

namespace Commands {
class GameControl;
}

// False for an absolute path or one with a ".." component: lines that the
// metagame forwards must not reach files outside the content folders.
bool isContainedPath(const std::string& path);

// One console command, registered under its keyword. Token 0 of the list a
// command executes is the keyword; its arguments follow.
class Command {
public:
    Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;
    virtual ~Command();
    virtual void setGame(ApplicationMode* game);
    virtual void setName(const std::string& name);
    virtual void execute(const std::vector<std::string>& tokens) = 0;
    virtual void printUsage() = 0;

    void setArguments(const std::vector<std::string>& tokens);
    // What the command drives; commands without one act on nothing.
    void setControl(Commands::GameControl* control) { this->control = control; }
    ApplicationMode* getGame() const { return game; }
    const std::string& getName() const { return name; }
    const std::vector<std::string>& getArguments() const { return arguments; }

protected:
    // One line on the application's console.
    void print(const std::string& text) const;
    // Argument index read as a number: the whole word must be one, within
    // [min, max]. Otherwise one line names the argument (label) and why it
    // was refused, and the result is false: a mistyped number changes
    // nothing.
    bool readInt(size_t index, const std::string& label, int32_t min, int32_t max, int32_t& out) const;
    bool readReal(size_t index, const std::string& label, float min, float max, float& out) const;

    ApplicationMode* game = nullptr;
    Commands::GameControl* control = nullptr;
    std::string name;
    std::vector<std::string> arguments;
};
