/*
 * Builds the table of console commands and runs a text line against it. registerCommands settles
 * the game and the control first, because addCommand copies both pointers into each command as it
 * joins the table. execute then splits a line into tokens and passes the whole list, keyword
 * included, to the command whose name equals the first token. Before registration the table is
 * empty and a line has no effect.
 */
#include "app/commands/CommandParser.h"

#include "app/ApplicationMode.h"
#include "app/CommandAliases.h"
#include "app/commands/ChangeMap.h"
#include "app/commands/ChatLog.h"
#include "app/commands/ClearProfiles.h"
#include "app/commands/CompensationFactor.h"
#include "app/commands/DeclareVehicleHolder.h"
#include "app/commands/DeclareWinner.h"
#include "app/commands/ExecuteXml.h"
#include "app/commands/GameControl.h"
#include "app/commands/Exit.h"
#include "app/commands/GoStealth.h"
#include "app/commands/Help.h"
#include "app/commands/Kick.h"
#include "app/commands/MaxSoldiers.h"
#include "app/commands/MetagameSelfStart.h"
#include "app/commands/PlayerList.h"
#include "app/commands/ReinitComms.h"
#include "app/commands/ResetPlayers.h"
#include "app/commands/ResetVehicle.h"
#include "app/commands/RestartServer.h"
#include "app/commands/ResyncAll.h"
#include "app/commands/SaveProfiles.h"
#include "app/commands/Say.h"
#include "app/commands/SetDayTime.h"
#include "app/commands/StartGame.h"
#include "app/commands/StartServer.h"
#include "app/commands/StartTester.h"
#include "app/commands/Status.h"
#include "app/commands/StopServer.h"


#include <OgreString.h>

#include <exception>

// A control given here is used as it is and not deleted by the parser; with null, registerCommands
// asks the game for one.
CommandParser::CommandParser(Commands::GameControl* control) : control(control) {}

// The table owns its commands, so a pointer from getCommands or addCommand is dead once the parser
// is gone.
CommandParser::~CommandParser() {
    for (Command* command : commands)
        delete command;
}

void CommandParser::registerCommands(ApplicationMode* game) {
    this->game = game;
    if (!control) {
        binding = game ? game->makeGameControl() : nullptr;
        // binding owns the new control, while control is the plain pointer the commands receive.
        // It stays null without a game, so commands have to test it before use.
        control = binding.get();
    }
    addCommand(new Commands::Status(), "status");
    addCommand(new Commands::PlayerList(), "player_list");
    addCommand(new Commands::Kick(), "kick");
    addCommand(new Commands::ChangeMap(), "change_map");
    addCommand(new Commands::StartGame(), "start_game");
    addCommand(new Commands::StartServer(), "start_server");
    addCommand(new Commands::StartTester(), "start_tester");
    addCommand(new Commands::StopServer(), "stop_server");
    addCommand(new Commands::RestartServer(), "restart_server");
    addCommand(new Commands::Say(), "say");
    addCommand(new Commands::ChatLog(), "chat_log");
    addCommand(new Commands::MaxSoldiers(), "max_soldiers");
    addCommand(new Commands::CompensationFactor(), "compensation_factor");
    addCommand(new Commands::DeclareWinner(), "declare_winner");
    addCommand(new Commands::DeclareVehicleHolder(), "declare_vehicle_holder");
    addCommand(new Commands::ResetVehicle(), "reset_vehicle");
    addCommand(new Commands::ResetPlayers(), "reset_players");
    addCommand(new Commands::GoStealth(), "go_stealth");
    addCommand(new Commands::SetDayTime(), "set_day_time");
    addCommand(new Commands::ResyncAll(), "resync_all");
    addCommand(new Commands::ExecuteXml(), "execute");
    addCommand(new Commands::MetagameSelfStart(), "metagame_selfstart");
    // A second object of the same class, since a command carries just one name.
    addCommand(new Commands::MetagameSelfStart(), "start_script");
    addCommand(new Commands::ClearProfiles(), "clear_profiles");
    addCommand(new Commands::SaveProfiles(), "save_profiles");
    addCommand(new Commands::ReinitComms(), "reinit_comms");
    addCommand(new Commands::Exit(), "exit");

    CommandAliases aliases;
    // The aliases must be loaded before their table goes to the help command below.
    aliases.load(game ? game->application() : nullptr);
    addCommand(new Commands::Help(commands, aliases.table()), "help");
}

// Call this only after game and control are set: a later change of either does not reach commands
// already added.
Command* CommandParser::addCommand(Command* command, const std::string& keyword) {
    command->setGame(game);
    command->setName(keyword);
    command->setControl(control);
    commands.push_back(command);
    return command;
}

std::vector<std::string> CommandParser::tokenise(const std::string& line) {
    std::string trimmed = line;
    Ogre::StringUtil::trim(trimmed);
    try {
        return Ogre::StringUtil::tokenise(trimmed, "\t\n ", "\"", 0);
    } catch (const std::exception&) {
        // When the splitter throws, the line is split again with " ." added, so the list can end
        // in an extra "." token that the command sees as an argument.
        return Ogre::StringUtil::tokenise(trimmed + " .", "\t\n ", "\"", 0);
    }
}

void CommandParser::execute(const std::string& line) {
    std::vector<std::string> tokens = tokenise(line);
    if (tokens.empty())
        return;
    // The first match in order of registration wins, so a keyword added twice would run its
    // earlier command. The comparison is exact: "Kick" does not find "kick".
    for (Command* command : commands) {
        if (command->getName() == tokens[0]) {
            command->execute(tokens);
            return;
        }
    }
}
