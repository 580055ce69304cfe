#include "metagame/MetaGameInterfaceLinux.h"

#include "core/Log.h"
#include "metagame/MetaGameLauncher.h"

#include <tinyxml.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// How long an idle poll looks for a waiting message.
const int IDLE_WAIT_MILLISECONDS = 1;

enum class ReadEnd { COMPLETE, WRITER_GONE, TIMED_OUT };

Clock::time_point deadlineAfter(float seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(seconds));
}

// Reads until the count has arrived, the writer has gone (or the read failed)
// or the deadline has passed. While the rest is missing it waits for data
// rather than spinning. The bytes read are added to the total.
ReadEnd readFully(int descriptor, char* target, int count, int& total, Clock::time_point deadline,
                  bool reportSteps) {
    int got = 0;
    while (got < count) {
        const ssize_t read = ::read(descriptor, target + got, static_cast<size_t>(count - got));
        if (read > 0) {
            got += static_cast<int>(read);
            total += static_cast<int>(read);
            if (reportSteps) {
                logVerbose("    read " + std::to_string(read));
                if (got < count)
                    logVerbose("going to continue reading");
            }
            continue;
        }
        if (read == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return ReadEnd::WRITER_GONE;
        if (reportSteps)
            logVerbose("    not ready, keep trying, " + std::to_string(errno));
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return ReadEnd::TIMED_OUT;
        pollfd waiting{descriptor, POLLIN, 0};
        ::poll(&waiting, 1, static_cast<int>(std::min<long long>(left, 1000)));
    }
    return ReadEnd::COMPLETE;
}

void reportShortRead(int got, int expected) {
    log("WARNING, read " + std::to_string(got) + " in pipe, expected " + std::to_string(expected));
}

void reportFailedRead(const std::string& lengthField) {
    log("ERROR, failed to read from pipe, incoming message length was " + lengthField);
}

// A fifo that only this user can open (the other end's events carry players'
// addresses), made where nothing stands; one that stands there already is
// taken. Anything else at the path is someone's file and is left alone.
// made tells whether this call made the fifo.
bool makePipe(const std::string& path, bool& made) {
    made = false;
    struct stat status;
    if (::lstat(path.c_str(), &status) == 0) {
        if (S_ISFIFO(status.st_mode))
            return true;
        log("ERROR, pipe path is not a fifo, " + path);
        return false;
    }
    if (errno == ENOENT && ::mkfifo(path.c_str(), S_IRUSR | S_IWUSR) == 0) {
        made = true;
        return true;
    }
    log("ERROR, could not make the metagame pipe " + path + ": " + std::strerror(errno));
    return false;
}

// Opens the fifo without following a link; what was swapped in for it since
// it was checked is closed again.
int openPipe(const std::string& path, int mode) {
    const int descriptor = ::open(path.c_str(), mode | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
        return -1;
    struct stat status;
    if (::fstat(descriptor, &status) != 0 || !S_ISFIFO(status.st_mode)) {
        log("ERROR, pipe path is not a fifo, " + path);
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// The field is the length in decimal, blank-padded on the left to its whole
// size. Anything else means the frames are no longer where they are looked for.
bool isLengthField(const char* field, int size, int expected) {
    if (size != expected)
        return false;
    int at = 0;
    while (at < size && field[at] == ' ')
        ++at;
    if (at == size)
        return false;
    for (; at < size; ++at) {
        if (field[at] < '0' || field[at] > '9')
            return false;
    }
    return true;
}

}  // namespace

MetaGameInterfaceLinux::MetaGameInterfaceLinux(DropCount::Clock clock)
    : receiveBuffer(MAX_MESSAGE_SIZE + 1), droppedFrames(clock) {}

void MetaGameInterfaceLinux::createPipes(const std::string& writePath, const std::string& readPath) {
    this->writePath = writePath;
    this->readPath = readPath;
    pipesMade = false;
    if (writePath.empty() || readPath.empty())
        return;
    if (!makePipe(writePath, writePipeMade))
        return;
    if (!makePipe(readPath, readPipeMade)) {
        removeMadePipes();
        return;
    }
    pipesMade = true;
}

void MetaGameInterfaceLinux::removeMadePipes() {
    if (writePipeMade)
        ::unlink(writePath.c_str());
    if (readPipeMade)
        ::unlink(readPath.c_str());
    writePipeMade = false;
    readPipeMade = false;
}

void MetaGameInterfaceLinux::reopen() {
    close();
    createPipes(writePath, readPath);
}

void MetaGameInterfaceLinux::close() {
    if (readDescriptor >= 0)
        ::close(readDescriptor);
    if (writeDescriptor >= 0)
        ::close(writeDescriptor);
    readDescriptor = -1;
    writeDescriptor = -1;
    clearOutgoing();
    removeMadePipes();
    pipesMade = false;
}

void MetaGameInterfaceLinux::poll() {
    logVerbose("  poll");
    flushOutgoing();
    reportDropped(droppedFrames.due());
    if (readDescriptor < 0) {
        // Opening for reading without blocking succeeds before any writer.
        if (pipesMade)
            readDescriptor = openPipe(readPath, O_RDONLY);
        if (readDescriptor < 0) {
            logVerbose("  failed");
            return;
        }
    }
    pollfd waiting{readDescriptor, POLLIN, 0};
    if (::poll(&waiting, 1, IDLE_WAIT_MILLISECONDS) <= 0 || !(waiting.revents & (POLLIN | POLLHUP))) {
        logVerbose("  done");
        return;
    }

    // The whole message, its length field included, must arrive within the
    // limit: a metagame that stops half-way costs its link, not the server.
    const Clock::time_point deadline = deadlineAfter(READ_TIME_LIMIT);
    const int fieldSize = getLengthFieldSize();
    char field[16] = {};
    int fieldRead = 0;
    ReadEnd end = readFully(readDescriptor, field, fieldSize, fieldRead, deadline, false);
    if (fieldRead == 0) {
        logVerbose("  done");
        return;
    }
    if (end == ReadEnd::TIMED_OUT) {
        reportShortRead(fieldRead, fieldSize);
        reopen();
        return;
    }
    const std::string lengthField(field, static_cast<size_t>(fieldRead));
    if (!isLengthField(field, fieldRead, fieldSize)) {
        // The bytes after it are no length field either: start afresh.
        reportFailedRead(lengthField);
        reopen();
        return;
    }
    const long length = std::strtol(field, nullptr, 10);
    logVerbose("  read length: " + std::to_string(length));
    if (length > MAX_MESSAGE_SIZE) {
        // The frames that follow cannot be found any more: start afresh.
        log("ERROR, too large message in pipe, " + std::to_string(length));
        reopen();
        return;
    }
    if (length <= 0) {
        reportFailedRead(lengthField);
        logVerbose("  done");
        return;
    }

    const int expected = static_cast<int>(length);
    int total = 0;
    end = readFully(readDescriptor, receiveBuffer.data(), expected, total, deadline, true);
    if (end == ReadEnd::TIMED_OUT) {
        reportShortRead(total, expected);
        reopen();
        return;
    }
    if (end == ReadEnd::WRITER_GONE)
        reportFailedRead(lengthField);
    if (total == 0) {
        logVerbose("  done");
        return;
    }
    logVerbose("  read " + std::to_string(total));
    // A writer that closed early: what arrived is still handled.
    if (total < expected)
        reportShortRead(total, expected);
    receiveBuffer[static_cast<size_t>(total)] = '\0';
    handleIncomingText(std::string(receiveBuffer.data(), static_cast<size_t>(total)));
    logVerbose("  done");
}

void MetaGameInterfaceLinux::send(const TiXmlDocument& document) {
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    document.Accept(&printer);
    writeFramed(printer.Str());
    resetKeepAliveTimer();
}

void MetaGameInterfaceLinux::startScript(const std::string& scriptPath, const std::vector<std::string>& parameters) {
    if (MetaGameLauncher* launcher = getLauncher())
        launcher->start(scriptPath, parameters, nullptr, nullptr);
}

bool MetaGameInterfaceLinux::isRunning() { return readDescriptor >= 0; }

void MetaGameInterfaceLinux::writeFramed(const std::string& text) {
    if (writeDescriptor < 0) {
        // Fails while no process has the pipe open for reading.
        if (pipesMade)
            writeDescriptor = openPipe(writePath, O_WRONLY);
        if (writeDescriptor < 0)
            return;
    }
    std::string frame = frameMessage(text);
    logVerbose("  sending");
    // What the pipe took meanwhile makes room first; a reader that has gone
    // meanwhile takes nothing more.
    flushOutgoing();
    if (writeDescriptor < 0)
        return;
    if (outgoingBytes + frame.size() > MAX_OUTGOING_BYTES) {
        reportUnsent(EAGAIN, frame, 1);
        return;
    }
    outgoingBytes += frame.size();
    outgoing.push_back(std::move(frame));
    flushOutgoing();
    logVerbose("  sent: " + text);
}

void MetaGameInterfaceLinux::flushOutgoing() {
    while (!outgoing.empty() && writeDescriptor >= 0) {
        const std::string& frame = outgoing.front();
        const size_t left = frame.size() - outgoingOffset;
        errno = 0;
        const ssize_t written = ::write(writeDescriptor, frame.data() + outgoingOffset, left);
        const int error = errno;
        // A full pipe: the rest goes on a later poll or write.
        if (written < 0 && (error == EAGAIN || error == EWOULDBLOCK || error == EINTR))
            return;
        if (written <= 0) {
            // The reader has gone: nothing queued can reach it whole. The
            // write end is closed as well, so that the pipe lets go of what
            // it still holds and a reader that opens it afresh finds a
            // frame's start; the next send opens it again.
            const std::string failed = frame;
            const uint32_t count = static_cast<uint32_t>(outgoing.size());
            clearOutgoing();
            ::close(writeDescriptor);
            writeDescriptor = -1;
            reportUnsent(error, failed, count);
            return;
        }
        if (static_cast<size_t>(written) < left)
            logVerbose("  size=" + std::to_string(left) + ", written=" + std::to_string(written));
        outgoingOffset += static_cast<size_t>(written);
        outgoingBytes -= static_cast<size_t>(written);
        if (outgoingOffset == frame.size()) {
            outgoing.pop_front();
            outgoingOffset = 0;
        }
    }
}

void MetaGameInterfaceLinux::clearOutgoing() {
    outgoing.clear();
    outgoingOffset = 0;
    outgoingBytes = 0;
}

void MetaGameInterfaceLinux::reportUnsent(int error, const std::string& frame, uint32_t count) {
    const uint32_t due = droppedFrames.drop(count);
    if (due == 0)
        return;
    log("ERROR, write failed:");
    log("errno=" + std::to_string(error));
    log("text=" + frame);
    log("size=" + std::to_string(frame.size()));
    reportDropped(due - 1);
}

void MetaGameInterfaceLinux::reportDropped(uint32_t count) {
    if (count > 0)
        log("WARNING, the metagame reads its pipe too slowly or not at all: " + std::to_string(count) +
            " messages dropped");
}

std::string MetaGameInterfaceLinux::frameMessage(const std::string& text) {
    const std::string digits = std::to_string(text.size());
    const size_t fieldSize = static_cast<size_t>(getLengthFieldSize());
    const size_t padding = digits.size() < fieldSize ? fieldSize - digits.size() : 0;
    std::string frame;
    frame.reserve(padding + digits.size() + text.size());
    frame.append(padding, ' ');
    frame += digits;
    frame += text;
    return frame;
}
