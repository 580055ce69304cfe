/*
 * Runs a program as a child process, collects its standard output, and helps tests with its
 * console, its content folder and the files it writes. A second thread drains the output while the
 * calling thread makes the optional check and then polls for the child's end; the reader is joined
 * before the result is returned. The check reaches the child through RunningServer, whose console
 * end is open only until the check is done.
 */
#include "tests/support/ServerRun.h"

#include "tests/support/TempFolder.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace TestSupport {

RunResult runServerProgram(const std::string& program, const std::string& folder,
                           const std::vector<std::string>& words, int limitSeconds, bool outputRead,
                           const std::function<void()>& whileRunning, bool endsByItself, RunningServer* running) {
    RunResult result;
    int output[2];
    if (pipe(output) != 0)
        return result;
    int console[2] = {-1, -1};
    if (running && pipe(console) != 0)
        return result;
    // With the reading end closed before the fork, no process can read the pipe, so the child's
    // writes to it fail.
    if (!outputRead) {
        close(output[0]);
        output[0] = -1;
    }
    // Everything the child needs is made before the fork: it only execs.
    std::string path = program;
    // execv() takes pointers to writable characters. They point into path and copies, so neither
    // may change once argv is filled.
    std::vector<std::string> copies = words;
    std::vector<char*> argv;
    argv.push_back(path.data());
    for (std::string& word : copies)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child == 0) {
        if (output[0] >= 0)
            close(output[0]);
        dup2(output[1], STDOUT_FILENO);
        close(output[1]);
        // Without a console the child has no standard input at all, so it cannot wait on the
        // terminal of the test.
        close(STDIN_FILENO);
        // Both original ends are closed after the copy; a child that kept the writing end open
        // would never see the end of its own input.
        if (console[0] >= 0) {
            dup2(console[0], STDIN_FILENO);
            close(console[0]);
            close(console[1]);
        }
        // Happens before execv(), so a relative program path is looked up from this folder. Status
        // 126 means the folder could not be entered, 127 that the program could not be started.
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    // The parent has to give up its writing end, or the reader would never see the end of the
    // output and join() would hang.
    close(output[1]);
    if (running) {
        close(console[0]);
        running->pid = child;
        running->console = console[1];
    }
    // Reads while the child runs, because a full pipe would block the child. The output belongs to
    // this thread until it is joined.
    std::thread reader([&] {
        char chunk[4096];
        ssize_t count;
        while (output[0] >= 0 && (count = ::read(output[0], chunk, sizeof(chunk))) > 0)
            result.output.append(chunk, static_cast<size_t>(count));
    });
    // Set before the check runs, so its time counts: with a limit of 10 seconds, a check that
    // takes 8 leaves 2 for the child to end.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    if (whileRunning) {
        whileRunning();
        if (!endsByItself)
            kill(child, SIGKILL);
    }
    if (running) {
        // Closing the writing end gives the child an end of input on its console.
        close(console[1]);
        running->console = -1;
    }
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        // On this path finished stays false and status stays -1, but the output read so far is
        // returned.
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            reader.join();
            if (output[0] >= 0)
                close(output[0]);
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    reader.join();
    if (output[0] >= 0)
        close(output[0]);
    result.finished = true;
    // A child ended by a signal, such as the kill after the check, counts as finished with status
    // -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Does nothing when the content folder does not exist.
void linkContentFolder(const TempFolder& folder, const std::string& media) {
    if (fs::exists(media))
        fs::create_directory_symlink(media, folder.file("media"));
}

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    for (size_t at = text.find("\n" + prefix); at != std::string::npos; at = text.find("\n" + prefix, at + 1))
        lines.push_back(text.substr(at + 1, text.find('\n', at + 1) - at - 1));
    return lines;
}

bool writeConsoleLine(const RunningServer& server, const std::string& line) {
    if (server.console < 0)
        return false;
    const std::string text = line + "\n";
    size_t written = 0;
    // write() may take only part of the text, so the loop goes on from the first byte not yet
    // written.
    while (written < text.size()) {
        ssize_t count = ::write(server.console, text.data() + written, text.size() - written);
        if (count <= 0)
            return false;
        written += static_cast<size_t>(count);
    }
    return true;
}

size_t waitForFileText(const std::string& path, const std::string& text, size_t from, int limitSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    for (;;) {
        // The file is read afresh each round and searched before the clock is looked at, so even a
        // limit of 0 gives one look. The result counts from the start of the file, not from the
        // offset, and is npos when time runs out.
        const size_t found = readFileText(path).find(text, from == std::string::npos ? 0 : from);
        if (found != std::string::npos || std::chrono::steady_clock::now() > deadline)
            return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace TestSupport
