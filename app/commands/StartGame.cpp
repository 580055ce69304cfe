#include "app/commands/StartGame.h"

#include "game/Game.h"

#include <string>

namespace Commands {

void StartGame::execute(const std::vector<std::string>& tokens) { setArguments(tokens); }

void StartGame::printUsage() {
    Game* session = dynamic_cast<Game*>(game);
    size_t bases = session ? session->getGovernAreas().size() : 0;
    print(name + " initial_areas_faction0 ai_accuracy max_soldiers vehicles");
    print("* initial_areas_faction0  0 - " + std::to_string(bases) + ", 0 means even division");
    print("* ai_accuracy             0.0 - 1.0");
    print("* max_soldiers            0 - any, 0 means no AI");
    print("* vehicles                0 / 1, false / true");
}

}  // namespace Commands
