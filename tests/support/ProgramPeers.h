#pragma once

#include "tests/support/NetProbe.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <sys/types.h>
#include <vector>

// What the program-level tests need to play a client of a running server on
// the loopback: the messages a client sends, the waits for what it receives,
// and the server process's memory.
namespace TestSupport {

// Generous: a loaded machine serves the loopback slowly. Only a server that
// stopped answering runs into it.
const int LOOPBACK_WAIT_MS = 30000;

std::string int32Bytes(int32_t value);

// Message 6 as our client sends it after the welcome.
std::string authenticationPayload(int32_t machineId, const std::string& name);

// Message 4 with one join of the machine under the name, and the texts as
// chat lines after it.
std::string joinInput(int32_t machineId, const std::string& name, int32_t version,
                      const std::vector<std::string>& chat);

// Message 4 with the event (its code and the machine id) that many times.
std::string repeatedInput(int32_t machineId, char code, int count);

// The message type of a received payload; -1 for anything else.
int32_t typeOf(const NetProbe::Event& event);

// The machine id a welcome gives: its peer index + 1; -1 for another message.
int32_t welcomedMachine(const NetProbe::Event& event);

// Milliseconds left until the deadline, 0 when it has passed.
int remainingMs(std::chrono::steady_clock::time_point deadline);

// Message 4 with the texts as the machine's chat lines.
std::string chatInput(int32_t machineId, const std::vector<std::string>& lines);

// Authenticated, joined and respawned under the name: its machine id, or -1.
int32_t joinAndSpawn(NetProbe& client, uint16_t port, const std::string& name);

// The next message of the type, skipping others; a disconnection ends the
// wait as well. NONE when neither came in time.
NetProbe::Event nextOfType(NetProbe& client, int32_t type);

// Appends the streams messages (3) that arrive until one holds the text.
bool streamsUntil(NetProbe& client, const std::string& text, std::string& streams);

// A new client welcomed and authenticated under the name: its machine id,
// or -1.
int32_t authenticate(NetProbe& client, uint16_t port, const std::string& name);

// The reason the server gives when it drops the client; 0 when it did not.
uint32_t refusalReason(NetProbe& client);

// The resident memory of a process, 0 when it cannot be read.
size_t residentBytes(pid_t pid);

// Seconds of processor time a process has used, in user and kernel mode;
// 0 when it cannot be read.
double processorSeconds(pid_t pid);

// The datagrams the kernel has dropped at the UDP sockets bound to the port
// (its receive buffer was full).
uint64_t udpDrops(uint16_t port);

// The person id of the machine's soldier, read from the streams the player
// receives: -1 when none came in time.
int32_t soldierPersonId(NetProbe& player, int32_t machine);

// The person id of the machine's soldier when the event is a streams
// message that spawns him; -1 otherwise.
int32_t spawnedPerson(const NetProbe::Event& event, int32_t machine);

// A controls message for the soldier with the request string; the soldier
// stands at the position (x, y, z) when one is given, else at the world's
// corner.
std::string controlsPayload(int32_t person, const std::string& requests, const float* position = nullptr);

// A game input event that updates the machine's player record: the faction
// and a chosen colour.
std::string playerRecordEvent(int32_t machineId, int32_t faction);

// Seconds of the steady clock since the time point.
double secondsSince(std::chrono::steady_clock::time_point start);

// Sets an environment variable for the programs started while it lives.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name;
    bool hadValue = false;
    std::string previous;
};

// A sanitized server keeps what it frees aside for a while (the quarantine):
// its growth would hide the server's own. The servers started while this
// lives keep only a little.
class SmallQuarantine {
public:
    SmallQuarantine();

private:
    ScopedEnvironment options;
};

struct RunningServer;

// Asks the running server for its status every half second while it lives
// and times the answers in its log.
class StatusWatch {
public:
    StatusWatch(const RunningServer& server, const std::string& logPath);
    ~StatusWatch() { stop(); }
    StatusWatch(const StatusWatch&) = delete;
    StatusWatch& operator=(const StatusWatch&) = delete;
    void stop();
    int asked() const { return asked_; }
    int answered() const { return answered_; }
    double slowest() const { return slowest_; }

private:
    std::atomic<bool> watching{true};
    std::atomic<int> asked_{0};
    std::atomic<int> answered_{0};
    std::atomic<double> slowest_{0.0};
    std::thread thread;
};

}  // namespace TestSupport
