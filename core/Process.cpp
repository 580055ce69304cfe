#include "core/Process.h"

#include "core/Log.h"
#include "core/StringUtil.h"

#include <cerrno>
#include <system_error>
#include <thread>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The child exits with this when the program cannot be started, as a shell
// would report it.
const int EXEC_FAILED_STATUS = 127;

// Collects the child's exit status when it ends; the caller does not wait.
void reapInBackground(pid_t child) {
    try {
        std::thread([child]() {
            while (waitpid(child, nullptr, 0) == -1 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        log("WARNING, cannot watch child process " + std::to_string(child));
    }
}

// Forks and executes; the argument vector is built before the fork, so the
// child only calls exec and _exit. False when the fork failed.
bool startChild(const std::string& path, const std::vector<std::string>& arguments, bool searchPath) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        if (searchPath)
            execvp(path.c_str(), argv.data());
        else
            execv(path.c_str(), argv.data());
        _exit(EXEC_FAILED_STATUS);
    }
    reapInBackground(child);
    return true;
}

}  // namespace

bool runProgram(const std::string& folder, const std::string& program, const std::vector<std::string>& arguments,
                bool logFailure) {
    std::vector<std::string> argv;
    argv.reserve(arguments.size() + 1);
    argv.push_back(program);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    if (!startChild(folder + program, argv, false) && logFailure)
        log("ERROR, failed to fork");
    return true;
}

void openWithDesktop(const std::string& target) { startChild("xdg-open", {"xdg-open", target}, true); }

bool openFile(const std::string& path) {
    openWithDesktop(path);
    return true;
}

std::string urlWithScheme(const std::string& address) {
    if (startsWith(address, "http://") || startsWith(address, "ftp://") || startsWith(address, "https://"))
        return address;
    return "http://" + address;
}

bool openUrl(const std::string& address) {
    openWithDesktop(urlWithScheme(address));
    return true;
}
