#include "app/commands/ChatLog.h"

#include "app/commands/GameControl.h"
#include "core/StringUtil.h"

namespace Commands {

void ChatLog::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
    if (!control)
        return;
    // One print for the whole log, so the console's prefix stands only once.
    std::string text = "Chat log\n";
    for (const ChatLogEntry& entry : control->getChatLog())
        text += printableText(entry.sender) + "> " + entry.text + "\n";
    print(text);
}

void ChatLog::printUsage() {
    print(name);
}

}  // namespace Commands
