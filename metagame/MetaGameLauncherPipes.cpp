/*
 * Runs an external interpreter from a helper thread. The start call packs the script path, the
 * parameters and a debug flag into a record; the thread turns that record into an argument list,
 * logs it and launches the program. The channels go unused here.
 */
#include "metagame/MetaGameLauncherPipes.h"

#include "app/Application.h"
#include "app/Packages.h"
#include "core/Log.h"
#include "core/Process.h"

#include <system_error>

namespace {

const char* const INTERPRETER_FOLDER = "tools/php/";
const char* const INTERPRETER = "php5";

}  // namespace

MetaGameLauncherPipes::~MetaGameLauncherPipes() {
    if (thread.joinable())
        thread.join();
}

int MetaGameLauncherPipes::start(const std::string& scriptPath, const std::vector<std::string>& parameters,
                                 Channel<TiXmlDocument>*, Channel<TiXmlDocument>*) {
    log("starting metagame");
    StarterRecord record{scriptPath, parameters, application && application->hasArgument("debugmode")};
    // A launcher is started once; a second start waits for the first starter.
    if (thread.joinable())
        thread.join();
    try {
        // The closure owns the record, so the caller's path and parameters may go as soon as start
        // returns.
        thread = std::thread([record = std::move(record)]() { pipesMetagameThread(record); });
    } catch (const std::system_error& error) {
        return error.code().value();
    }
    return 0;
}

void pipesMetagameThread(const MetaGameLauncherPipes::StarterRecord& record) {
    std::vector<std::string> arguments;
    arguments.reserve(record.parameters.size() + 3);
    // The php option -n skips php.ini. It has to stand before the script path, since what follows
    // the path is handed to the script.
    arguments.push_back("-n");
    arguments.push_back(record.scriptPath);
    arguments.insert(arguments.end(), record.parameters.begin(), record.parameters.end());
    if (record.debug)
        arguments.push_back("dev_verbose_log");

    const std::string folder = resolveContentPath(INTERPRETER_FOLDER);
    log("starting metagame script, command=" + folder + INTERPRETER);
    std::string joined;
    for (const std::string& argument : arguments)
        joined += (joined.empty() ? "" : " ") + argument;
    log("parameters=" + joined);
    runProgram(folder, INTERPRETER, arguments, true);
    log("metagame launcher ending");
}
