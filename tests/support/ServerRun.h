#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace TestSupport {

class TempFolder;

// What a run of the server program left: whether it ended within its limit,
// its exit status and everything it wrote to standard output.
struct RunResult {
    bool finished = false;
    int status = -1;
    std::string output;
};

// What the check made while the server runs may use: the server's process and
// the writing end of its console (standard input) when one was asked for.
struct RunningServer {
    pid_t pid = -1;
    int console = -1;
};

// Runs the program in the folder with standard input closed (or a console pipe
// the running check writes to); kills it when it has not ended within the
// limit, or (unless it is to end by itself) once the check made while it runs
// is done. Without a reader its standard output is a pipe that nobody reads
// any more.
RunResult runServerProgram(const std::string& program, const std::string& folder,
                           const std::vector<std::string>& words, int limitSeconds, bool outputRead = true,
                           const std::function<void()>& whileRunning = nullptr, bool endsByItself = false,
                           RunningServer* running = nullptr);

// Links the folder's "media" to the content folder, as the server expects.
void linkContentFolder(const TempFolder& folder, const std::string& media);

// The lines of the text that begin with the prefix, in order.
std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix);

// Writes one console line (a line break is added) to a running server.
bool writeConsoleLine(const RunningServer& server, const std::string& line);

// Waits until the file holds the text after the given offset (or the whole
// text when it is npos), up to the limit; returns where it was found.
size_t waitForFileText(const std::string& path, const std::string& text, size_t from, int limitSeconds);

#if defined(ZKT_SERVER_PATH) && defined(ZKT_SOURCE_DIR)
// The built server, run by the program-level tests; ZKT_SERVER_PROGRAM
// names another build of it (a release build, to measure it as operators run it).
inline RunResult runServer(const std::string& folder, const std::vector<std::string>& words, int limitSeconds,
                           bool outputRead = true, const std::function<void()>& whileRunning = nullptr,
                           bool endsByItself = false, RunningServer* running = nullptr) {
    const char* other = std::getenv("ZKT_SERVER_PROGRAM");
    return runServerProgram(other && *other ? other : ZKT_SERVER_PATH, folder, words, limitSeconds, outputRead, whileRunning, endsByItself,
                            running);
}

// A working folder holding the project's content, as the server expects.
inline void linkContent(const TempFolder& folder) { linkContentFolder(folder, std::string(ZKT_SOURCE_DIR) + "/media"); }
#endif

}  // namespace TestSupport
