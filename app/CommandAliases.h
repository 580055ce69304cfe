#pragma once

#include <map>
#include <string>
#include <vector>

class Application;

// Console command aliases: the built-in "quit" and those of "commands.xml".
class CommandAliases {
public:
    using Table = std::map<std::string, std::string>;

    // How deep aliases may refer to aliases before the expansion gives up.
    static const int MAX_EXPANSION_DEPTH = 16;
    // How many steps (commands and alias expansions) one line may expand to:
    // aliases that each name several others would otherwise grow without
    // bound.
    static const int MAX_EXPANSION_STEPS = 1000;
    // In the user data folder.
    static constexpr const char* ALIASES_FILE = "commands.xml";

    CommandAliases() = default;

    // Sets the built-in alias, then reads "commands.xml" from the user data
    // folder (the working folder without an application).
    void load(Application* application);
    void loadFile(const std::string& path);
    void set(const std::string& name, const std::string& command);
    // Appends the commands of the line: split at ";", trimmed, aliases
    // replaced by their own commands. An alias met at the depth limit is
    // dropped (with every later use of it on the line); an alias of the line
    // whose expansion passes the step limit is dropped whole. The commands
    // around a dropped alias stay.
    void expand(const std::string& line, std::vector<std::string>& commands) const;

    const Table& table() const { return aliases; }
    Application* application() const { return owner; }

private:
    struct Expansion;
    // False when the step limit was passed and the expansion given up.
    bool expand(const std::string& text, Expansion& expansion, int depth) const;

    Application* owner = nullptr;
    Table aliases;
};
