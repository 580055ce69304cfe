/*
 * Passes operator commands from a reader thread to the main thread through a single slot,
 * pendingLine, guarded by the flag linePending. The reader fills the slot in handOver and then
 * sleeps on the semaphore; poll, on the main thread, runs the command, empties the slot and posts.
 * The mode decides when they may go on: setMode(READING) releases the reader, while HELD keeps a
 * handed-over line waiting. start creates the semaphore before the thread that waits on it.
 */
#include "app/HeadlessConsole.h"

#include "app/Application.h"
#include "app/CommandAliases.h"
#include "app/GameVersion.h"
#include "core/Arguments.h"
#include "core/Log.h"

#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace {

// The reader's prompt and the main thread's lines share standard output.
std::mutex outputMutex;

}  // namespace

HeadlessConsole::HeadlessConsole(int inputDescriptor) : inputDescriptor(inputDescriptor) {}

HeadlessConsole::~HeadlessConsole() {
    // Both flags are set before the wake-up below, so the reader finds stopping true as soon as it
    // runs again.
    running = false;
    stopping = true;
    if (reader.joinable()) {
        // Wake the reader wherever it waits: on the semaphore or on input.
        semaphore.post();
        if (wakePipe[1] >= 0) {
            char wake = 1;
            ssize_t written = ::write(wakePipe[1], &wake, 1);
            (void)written;
        }
        reader.join();
    }
    // The reader uses the semaphore and the pipe, so they go only after the join.
    semaphore.destroy();
    for (int& end : wakePipe) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

void HeadlessConsole::start(Application* application) {
    this->application = application;
    print("KORVATH, version " + getGameVersion() + ", server build");
    semaphore.create();
    if (pipe(wakePipe) != 0) {
        log("ERROR, console wake-up pipe failed, errno " + std::to_string(errno));
        wakePipe[0] = wakePipe[1] = -1;
    }
    reader = std::thread(&HeadlessConsole::readerThread, this);
}

void HeadlessConsole::print(const std::string& text) {
    write(CONSOLE_INDENT + text + "\n");
    logVerbose("console: " + text);
}

void HeadlessConsole::setMode(int mode) {
    // Stored before the post, so the reader that wakes already sees READING.
    this->mode = mode;
    if (mode == READING)
        semaphore.post();
}

void HeadlessConsole::postSemaphore() { semaphore.post(); }

void HeadlessConsole::poll(float) {
    // A line read while a mode change is under way waits for the new game.
    if (!linePending.load(std::memory_order_acquire) || mode.load() == HELD)
        return;
    std::string command = pendingLine;
    if (application)
        application->executeCommand(command);
    if (application && application->isQuitting())
        running = false;
    // The slot is cleared before the flag: once linePending is false, the reader may write
    // pendingLine.
    pendingLine.clear();
    linePending.store(false, std::memory_order_release);
    // If the command itself set HELD, the reader stays in handOver until a later post, such as the
    // one in setMode(READING).
    if (mode.load() != HELD)
        semaphore.post();
}

void HeadlessConsole::readerThread() {
    waitSemaphore();
    while (!stopping) {
        std::string line;
        switch (mode.load()) {
        case READING:
            if (firstLineDue) {
                line = firstLine();
                firstLineDue = false;
            } else {
                write(">");
                if (!readInputLine(line)) {
                    // The end of input ends this thread alone; poll can still be called and finds
                    // no new line.
                    if (!stopping)
                        log("console: standard input closed, no further commands are read");
                    return;
                }
            }
            break;
        case PEEK:
            if (!waitForInput())
                return;
            break;
        case HELD:
            write("console error");
            break;
        default:
            break;
        }

        CommandAliases aliases;
        aliases.load(application);
        std::vector<std::string> commands;
        aliases.expand(line, commands);
        // handOver returns only after poll has run the command, so the commands of one alias run
        // in order, one at a time.
        for (const std::string& command : commands) {
            if (!handOver(command))
                return;
        }
        if (!running)
            return;
    }
}

// init_command is looked up first and wins when both arguments are given.
std::string HeadlessConsole::firstLine() const {
    std::string line = "init";
    if (!application)
        return line;
    std::string value;
    if (findArgumentValue(application->arguments(), "init_command=", value))
        line = value;
    else if (findArgumentValue(application->arguments(), "init_xml_command=", value))
        line = "execute " + value;
    return line;
}

bool HeadlessConsole::handOver(const std::string& command) {
    pendingLine = command;
    linePending.store(true, std::memory_order_release);
    // A post that was not meant for this command (a game became active while
    // the reader waited for input) must not let the next one overwrite it.
    do {
        waitSemaphore();
        if (stopping)
            return false;
    } while (linePending.load(std::memory_order_acquire));
    return true;
}

void HeadlessConsole::waitSemaphore() { semaphore.wait(); }

bool HeadlessConsole::waitForInput() {
    while (!stopping) {
        pollfd descriptors[2] = {{inputDescriptor, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        int ready = ::poll(descriptors, wakePipe[0] >= 0 ? 2 : 1, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // Checked before the input, so a stop wins when both are ready. The byte is never read,
        // which keeps the pipe readable for later calls. Without a pipe, revents keeps its initial
        // 0.
        if (descriptors[1].revents)
            return false;
        if (descriptors[0].revents)
            return true;
    }
    return false;
}

// inputBuffer outlives the call: after a chunk with "a", "b" and "c" parted by line feeds, the
// first call returns "a", the next "b" without reading, and "c" waits for more bytes.
bool HeadlessConsole::readInputLine(std::string& line) {
    for (;;) {
        std::string::size_type end = inputBuffer.find('\n');
        if (end != std::string::npos) {
            line = inputBuffer.substr(0, end);
            inputBuffer.erase(0, end + 1);
            if (!discardingLine)
                return true;
            discardingLine = false;
            continue;
        }
        // Reached only while the buffer holds no line feed. Full chunks of 512 bytes clear it at
        // 66048; the flag then drops the rest up to the next line feed and keeps the warning to
        // one per line.
        if (inputBuffer.size() > MAX_LINE_LENGTH) {
            if (!discardingLine)
                log("WARNING, console line longer than " + std::to_string(MAX_LINE_LENGTH) + " bytes, skipped");
            discardingLine = true;
            inputBuffer.clear();
        }
        if (!waitForInput())
            return false;
        char chunk[512];
        ssize_t count = ::read(inputDescriptor, chunk, sizeof(chunk));
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (count <= 0) {
            // A last line without its line feed still counts.
            if (inputBuffer.empty() || discardingLine)
                return false;
            line.swap(inputBuffer);
            inputBuffer.clear();
            return true;
        }
        inputBuffer.append(chunk, static_cast<size_t>(count));
    }
}

void HeadlessConsole::write(const std::string& text) {
    std::lock_guard<std::mutex> lock(outputMutex);
    // Flushed at once, as the prompt has no line feed to push it out.
    std::cout << text << std::flush;
}
