#include "app/commands/Say.h"

#include "app/commands/GameControl.h"

namespace Commands {

void Say::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
    if (!control || arguments.size() < 2)
        return;
    std::string text = arguments[1];
    for (size_t i = 2; i < arguments.size(); ++i)
        text += " " + arguments[i];
    print("\"" + text + "\"");
    if (text.empty())
        return;
    if (text[0] == '/')
        control->sendChatEvent(text, 0, 1);
    else
        control->showMessage(text);
}

void Say::printUsage() {
    print(name + " comment with space is ok");
    print("* comment  text to say, e.g. Hello World!");
}

}  // namespace Commands
