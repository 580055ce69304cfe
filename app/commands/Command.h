#pragma once

#include <string>
#include <vector>

class ApplicationMode;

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
    ApplicationMode* getGame() const { return game; }
    const std::string& getName() const { return name; }
    const std::vector<std::string>& getArguments() const { return arguments; }

protected:
    // One line on the application's console.
    void print(const std::string& text) const;

    ApplicationMode* game = nullptr;
    std::string name;
    std::vector<std::string> arguments;
};
