#pragma once

#include "app/commands/Command.h"

class TiXmlDocument;
class TiXmlElement;

namespace Commands {

// The commands of a metagame command file: its top-level command, else each
// command child of its top-level commands, in document order.
void collectCommandElements(const TiXmlDocument& document, std::vector<const TiXmlElement*>& commands);

// Runs the metagame commands of an XML file.
class ExecuteXml : public Command {
public:
    void execute(const std::vector<std::string>& tokens) override;
    void printUsage() override;
};

}  // namespace Commands
