#include "app/commands/ChatLog.h"

namespace Commands {

void ChatLog::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
}

void ChatLog::printUsage() {
    print(name);
}

}  // namespace Commands
