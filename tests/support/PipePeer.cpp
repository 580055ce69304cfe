/*
 * Speaks a framed text protocol over two pipes, one for each direction, and keeps a closed end as
 * -1. Bytes read from the server gather in mPending, and readFrame cuts whole frames from its
 * front, so a frame may arrive in pieces or together with others. Waits run against a steady clock
 * deadline fixed at their start.
 */
#include "tests/support/PipePeer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace TestSupport {

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point after(float seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(seconds));
}

const size_t FIELD_SIZE = 8;

}  // namespace

PipePeer::PipePeer(const std::string& serverWritePath, const std::string& serverReadPath)
    : mServerWritePath(serverWritePath), mServerReadPath(serverReadPath) {}

PipePeer::~PipePeer() {
    closeReading();
    closeWriting();
}

bool PipePeer::openReading() {
    if (mReading < 0) {
        // A non-blocking open for reading succeeds without a writer, so only a failure such as a
        // missing pipe leaves -1. Bytes of an earlier opening are dropped, since half a frame
        // would shift the framing of the new ones.
        mReading = open(mServerWritePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        mPending.clear();
    }
    return mReading >= 0;
}

bool PipePeer::openWriting() {
    // A non-blocking open for writing fails while nobody has the pipe open for reading, which is
    // why callers retry.
    if (mWriting < 0)
        mWriting = open(mServerReadPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return mWriting >= 0;
}

bool PipePeer::connect(float seconds) {
    const Clock::time_point deadline = after(seconds);
    // An end that opened stays open, so each retry repeats only what still fails.
    while (!(openReading() && openWriting())) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void PipePeer::closeReading() {
    if (mReading >= 0)
        close(mReading);
    mReading = -1;
}

void PipePeer::closeWriting() {
    if (mWriting >= 0)
        close(mWriting);
    mWriting = -1;
}

bool PipePeer::writeRaw(const std::string& bytes) {
    return mWriting >= 0 && write(mWriting, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

bool PipePeer::writeFrame(const std::string& text) { return writeRaw(frame(text)); }

std::string PipePeer::frame(const std::string& text) {
    char field[32];
    // The length is padded with blanks to eight characters: "hello" becomes seven blanks, "5" and
    // the text, 13 bytes in all.
    std::snprintf(field, sizeof(field), "%8zu", text.size());
    return field + text;
}

std::string PipePeer::readFrame(float seconds) {
    const Clock::time_point deadline = after(seconds);
    for (;;) {
        if (mPending.size() >= FIELD_SIZE) {
            // Parsing skips the padding blanks. A length of 5 needs 13 pending bytes before the
            // frame is taken.
            const size_t length = std::strtoul(mPending.substr(0, FIELD_SIZE).c_str(), nullptr, 10);
            if (mPending.size() >= FIELD_SIZE + length) {
                mLastFrame = mPending.substr(0, FIELD_SIZE + length);
                mPending.erase(0, FIELD_SIZE + length);
                return mLastFrame.substr(FIELD_SIZE);
            }
        }
        // Checked after the buffer, so a frame that is already whole is returned even with no time
        // left.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (mReading < 0 || left <= 0)
            return "";
        pollfd waiting{mReading, POLLIN, 0};
        if (poll(&waiting, 1, static_cast<int>(left)) > 0 && (waiting.revents & POLLIN)) {
            char chunk[65536];
            const ssize_t count = read(mReading, chunk, sizeof(chunk));
            if (count > 0)
                mPending.append(chunk, static_cast<size_t>(count));
        } else {
            // No writer yet, or it went away: look again shortly.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

bool PipePeer::waitForFrame(const std::string& text, float seconds) {
    const Clock::time_point deadline = after(seconds);
    while (Clock::now() < deadline) {
        const float left = std::chrono::duration<float>(deadline - Clock::now()).count();
        // The whole text must be equal, not just contain it. Frames that differ are consumed and
        // lost to later reads.
        if (readFrame(left) == text)
            return true;
    }
    return false;
}

void PipePeer::drain() {
    char chunk[65536];
    while (mReading >= 0 && read(mReading, chunk, sizeof(chunk)) > 0) {
    }
    mPending.clear();
}

}  // namespace TestSupport
