#pragma once

class TiXmlElement;

// Runs one metagame command in the battle, as the metagame's own commands
// run: for the commands that definitions and radio calls carry.
class CommandRunner {
public:
    virtual void runCommand(const TiXmlElement& command) = 0;

protected:
    ~CommandRunner() = default;
};
