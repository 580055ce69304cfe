/*
 * Plays a client against a running server and measures that server from outside. Payloads are
 * built byte by byte as a type number and its fields, then sent through NetProbe; replies are
 * sorted by the type in their first four bytes. A session runs in a fixed order: connect, welcome
 * (5), authentication (6), answer (7), then input (4), because later messages carry the machine id
 * from the welcome. Process and socket figures come from the text files under /proc.
 */
#include "tests/support/ProgramPeers.h"

#include "tests/support/ServerRun.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <unistd.h>

namespace TestSupport {

std::string int32Bytes(int32_t value) {
    std::string out;
    appendInt32(out, value);
    return out;
}

std::string authenticationPayload(int32_t machineId, const std::string& name) {
    std::string out = int32Bytes(6) + int32Bytes(machineId) + int32Bytes(118);
    appendString(out, name);
    appendString(out, "d");
    appendUInt64(out, 7);
    out.push_back('\0');
    appendString(out, "r");
    return out;
}

// The join event (code 0) comes first in the stream and each chat line follows as an event of code
// 2. The finished stream is then appended as one string behind type 4.
std::string joinInput(int32_t machineId, const std::string& name, int32_t version,
                      const std::vector<std::string>& chat) {
    std::string stream(1, '\0');
    stream += int32Bytes(machineId);
    stream.push_back('\0');
    appendString(stream, name);
    appendString(stream, "d");
    stream += int32Bytes(version);
    for (int i = 0; i < 4; ++i)
        stream += int32Bytes(0);
    appendUInt64(stream, 7);
    appendString(stream, "");
    appendString(stream, "r");
    for (const std::string& text : chat) {
        stream.push_back('\2');
        stream += int32Bytes(machineId) + int32Bytes(-1);
        appendString(stream, text);
        stream += int32Bytes(0);
    }
    std::string payload = int32Bytes(4);
    appendString(payload, stream);
    return payload;
}

int32_t typeOf(const NetProbe::Event& event) {
    int32_t type = -1;
    if (event.kind == NetProbe::Event::RECEIVED && event.payload.size() >= 4)
        std::memcpy(&type, event.payload.data(), 4);
    return type;
}

int32_t welcomedMachine(const NetProbe::Event& event) {
    // The default of -2 turns into the -1 that means no welcome, while peer index 0 gives machine
    // 1.
    int32_t index = -2;
    if (typeOf(event) == 5 && event.payload.size() >= 8)
        std::memcpy(&index, event.payload.data() + 4, 4);
    return index + 1;
}

int remainingMs(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

// A disconnection or a timeout is returned as it is, so callers must still check the kind or type.
// The deadline is fixed once: skipped messages do not prolong the wait.
NetProbe::Event nextOfType(NetProbe& client, int32_t type) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LOOPBACK_WAIT_MS);
    for (int left = LOOPBACK_WAIT_MS; left > 0; left = remainingMs(deadline)) {
        NetProbe::Event event = client.next(nullptr, left);
        if (event.kind != NetProbe::Event::RECEIVED || typeOf(event) == type)
            return event;
    }
    return NetProbe::Event();
}

// The text is looked for in each payload by itself, so one split over two messages is not found.
// The payload that holds it is appended too, and what was gathered stays in the string on failure.
bool streamsUntil(NetProbe& client, const std::string& text, std::string& streams) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LOOPBACK_WAIT_MS);
    while (remainingMs(deadline) > 0) {
        NetProbe::Event event = client.next(nullptr, remainingMs(deadline));
        if (event.kind != NetProbe::Event::RECEIVED)
            return false;
        if (typeOf(event) != 3)
            continue;
        streams += event.payload;
        if (event.payload.find(text) != std::string::npos)
            return true;
    }
    return false;
}

int32_t authenticate(NetProbe& client, uint16_t port, const std::string& name) {
    if (!client.connect(port, nullptr, LOOPBACK_WAIT_MS))
        return -1;
    // If the server disconnects or stays silent, the event has no type 5 and this yields -1.
    const int32_t machine = welcomedMachine(nextOfType(client, 5));
    if (machine <= 0)
        return -1;
    client.sendPayload(authenticationPayload(machine, name));
    return typeOf(nextOfType(client, 7)) == 7 ? machine : -1;
}

uint32_t refusalReason(NetProbe& client) {
    // Asking for type -2 skips ordinary messages until the disconnection. With -1, a payload
    // shorter than four bytes would match, as typeOf gives it that value.
    NetProbe::Event gone = nextOfType(client, -2);
    return gone.kind == NetProbe::Event::DISCONNECTED ? gone.data : 0;
}


std::string repeatedInput(int32_t machineId, char code, int count) {
    const std::string event = std::string(1, code) + int32Bytes(machineId);
    std::string events;
    events.reserve(event.size() * size_t(count));
    for (int i = 0; i < count; ++i)
        events += event;
    std::string payload = int32Bytes(4);
    appendString(payload, events);
    return payload;
}

size_t residentBytes(pid_t pid) {
    std::istringstream status(readFileText("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    // The kernel gives this figure in kB: a line with 2048 kB returns 2097152 bytes. The parse
    // skips the blanks before the number and stops at the unit.
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return static_cast<size_t>(std::strtoull(line.c_str() + 6, nullptr, 10)) * 1024;
    return 0;
}

double processorSeconds(pid_t pid) {
    const std::string stat = readFileText("/proc/" + std::to_string(pid) + "/stat");
    // The command name may hold blanks; the fields after it do not.
    const size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos)
        return 0.0;
    std::istringstream fields(stat.substr(nameEnd + 2));
    std::string field;
    // utime and stime are the 14th and 15th fields, the 12th and 13th here.
    for (int i = 0; i < 11 && fields >> field; ++i) {
    }
    unsigned long long user = 0;
    unsigned long long system = 0;
    if (!(fields >> user >> system))
        return 0.0;
    // Both times are in clock ticks: 250 ticks at 100 a second make 2.5 seconds.
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

uint64_t udpDrops(uint16_t port) {
    std::istringstream table(readFileText("/proc/net/udp"));
    std::string line;
    // The first line holds the column titles.
    std::getline(table, line);
    uint64_t drops = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot;
        std::string local;
        fields >> slot >> local;
        const size_t colon = local.find(':');
        // Addresses and ports are in hexadecimal here, so port 1235 appears as 04D3.
        if (colon == std::string::npos || std::strtoul(local.c_str() + colon + 1, nullptr, 16) != port)
            continue;
        // The drops are the last field.
        std::string field;
        std::string last;
        while (fields >> field)
            last = field;
        // Several sockets can be bound to the same port on different addresses, so their counts
        // are added up.
        drops += std::strtoull(last.c_str(), nullptr, 10);
    }
    return drops;
}

namespace {

// The interaction event that names a machine's soldier.
const char SET_USER_CHARACTER_EVENT = 21;

}  // namespace

int32_t spawnedPerson(const NetProbe::Event& event, int32_t machine) {
    if (typeOf(event) != 3)
        return -1;
    const std::string mark = std::string(1, SET_USER_CHARACTER_EVENT) + int32Bytes(machine);
    const std::string& streams = event.payload;
    // The marker bytes can also turn up by chance inside other data. A match counts only when a
    // person id of 0 or more and a flag byte of 0 or 1 follow; otherwise the search goes on one
    // byte further.
    for (size_t at = streams.find(mark); at != std::string::npos; at = streams.find(mark, at + 1)) {
        // The id and the flag take five bytes. If they do not fit here, they fit behind no later
        // match either.
        if (at + mark.size() + 5 > streams.size())
            break;
        int32_t person = -1;
        std::memcpy(&person, streams.data() + at + mark.size(), 4);
        const char firstSpawn = streams[at + mark.size() + 4];
        if (person >= 0 && (firstSpawn == 0 || firstSpawn == 1))
            return person;
    }
    return -1;
}

// Events read while waiting are consumed, so a caller cannot receive them again afterwards.
int32_t soldierPersonId(NetProbe& player, int32_t machine) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LOOPBACK_WAIT_MS);
    while (remainingMs(deadline) > 0) {
        const NetProbe::Event event = player.next(nullptr, remainingMs(deadline));
        if (event.kind != NetProbe::Event::RECEIVED)
            return -1;
        const int32_t person = spawnedPerson(event, machine);
        if (person >= 0)
            return person;
    }
    return -1;
}

std::string controlsPayload(int32_t person, const std::string& requests, const float* position) {
    std::string payload = int32Bytes(2) + int32Bytes(1) + int32Bytes(person);
    payload.push_back('\0');
    // The position, then the previous one.
    for (int i = 0; i < 6; ++i) {
        int32_t bits = 0;
        // Copies the float's bit pattern instead of converting its value. The index runs x, y, z
        // twice, so the previous position equals the current one and the soldier stands still;
        // without a position all six are zero.
        if (position)
            std::memcpy(&bits, &position[i % 3], 4);
        payload += int32Bytes(bits);
    }
    payload += int32Bytes(int32_t(requests.size())) + requests;
    payload += int32Bytes(0);
    return payload;
}

// Returns the bare event without the type 4 wrapper that chatInput and repeatedInput add. The
// faction is cut to one byte.
std::string playerRecordEvent(int32_t machineId, int32_t faction) {
    std::string event(1, '\4');
    event += int32Bytes(machineId);
    event.push_back(char(faction));
    for (float channel : {0.2f, 0.4f, 0.6f, 1.0f}) {
        std::string bytes(4, '\0');
        std::memcpy(&bytes[0], &channel, 4);
        event += bytes;
    }
    return event;
}

// The name is kept as a pointer, so its text must outlive the object. The old value is copied
// before setenv, which may invalidate what getenv returned, and hadValue tells an empty variable
// from an unset one.
ScopedEnvironment::ScopedEnvironment(const char* name, const std::string& value) : name(name) {
    const char* old = std::getenv(name);
    hadValue = old != nullptr;
    if (old)
        previous = old;
    setenv(name, value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment() {
    if (hadValue)
        setenv(name, previous.c_str(), 1);
    else
        unsetenv(name);
}

std::string chatInput(int32_t machineId, const std::vector<std::string>& lines) {
    std::string stream;
    for (const std::string& text : lines) {
        stream.push_back('\2');
        stream += int32Bytes(machineId) + int32Bytes(-1);
        appendString(stream, text);
        stream += int32Bytes(0);
    }
    std::string payload = int32Bytes(4);
    appendString(payload, stream);
    return payload;
}

// Returns once the messages are handed over, without waiting for the spawn; soldierPersonId can
// wait for it.
int32_t joinAndSpawn(NetProbe& client, uint16_t port, const std::string& name) {
    const char respawn = 1;
    const int32_t machine = authenticate(client, port, name);
    if (machine <= 0)
        return -1;
    client.sendPayload(joinInput(machine, name, 118, {}));
    client.sendPayload(repeatedInput(machine, respawn, 1));
    return machine;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

namespace {

// Keeps options already set and appends its own behind a colon: "a=1" becomes
// "a=1:quarantine_size_mb=1".
std::string smallQuarantineOptions() {
    const char* options = std::getenv("ASAN_OPTIONS");
    return std::string(options ? options : "") + (options && *options ? ":" : "") + "quarantine_size_mb=1";
}

}  // namespace

SmallQuarantine::SmallQuarantine() : options("ASAN_OPTIONS", smallQuarantineOptions()) {}

// The thread is the last member declared, so the flag and counters it uses exist before it starts.
// The server is held by reference and must outlive the watch; the log path is copied.
StatusWatch::StatusWatch(const RunningServer& server, const std::string& logPath)
    : thread([this, &server, logPath] {
          while (watching) {
              // The log's size is taken before asking, so an answer to an earlier request is not
              // mistaken for this one.
              const size_t from = readFileText(logPath).size();
              const auto asked = std::chrono::steady_clock::now();
              ++asked_;
              // A failed write or a missing answer ends the watch for good, leaving asked one
              // above answered.
              if (!writeConsoleLine(server, "status") ||
                  waitForFileText(logPath, "console: * max_soldiers=", from, 20) == std::string::npos)
                  return;
              ++answered_;
              slowest_ = std::max(slowest_.load(), secondsSince(asked));
              std::this_thread::sleep_for(std::chrono::milliseconds(500));
          }
      }) {}

// The flag is read only between rounds, so this can block until the current answer and pause are
// over. A second call, as from the destructor, finds nothing to join.
void StatusWatch::stop() {
    watching = false;
    if (thread.joinable())
        thread.join();
}

}  // namespace TestSupport
