#include "network/Server.h"
#include "tests/support/Bytes.h"
#include "tests/support/NetProbe.h"
#include "tests/support/ProgramPeers.h"
#include "tests/support/ServerRun.h"
#include "tests/support/TempFolder.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

// What hostile peers cost a running battle by their rate and their work, not
// only by their bytes: the real program on the loopback on the small demo
// map, with a joined bystander whose updates and own chat lines are timed.

namespace {

using CostClock = std::chrono::steady_clock;
using CostEvent = TestSupport::NetProbe::Event;
using TestSupport::int32Bytes;
using TestSupport::joinAndSpawn;
using TestSupport::secondsSince;
using TestSupport::typeOf;

// Only catches a server that hangs: a loaded machine starts it slowly.
const int COST_TIME_LIMIT_SECONDS = 150;
const char* const COST_MAP_WORD = "map=media/packages/vanilla/maps/crossing";
const char* const COST_LOBBY_WORD = "map=media/packages/vanilla/maps/lobby";
// The bystander says a line this often, and waits this long for it at most.
const auto COST_CHAT_PERIOD = std::chrono::milliseconds(600);
const double COST_CHAT_WAIT_SECONDS = 2.0;

// What the bystander and the watches saw while an attack ran.
struct CostFigures {
    bool joined = false;
    double attackSeconds = 0.0;
    // Between two scheduled object updates of the bystander's world (what
    // the round robin sends him, not what he asked for), and between two
    // peer states, which come every frame.
    double longestUpdateGap = 0.0;
    double longestStateGap = 0.0;
    int chatsSent = 0;
    int chatsBack = 0;
    // From a line's sending to its coming back in the bystander's streams.
    double slowestChat = 0.0;
    // The bystander's controls, as our client sends them: how many the
    // server applied (its peer states echo each one's input sequence), and
    // the longest from a message's sending to its echo.
    int controlsSent = 0;
    int controlsEchoed = 0;
    double slowestControls = 0.0;
    bool bystanderStays = false;
    // Peer state bytes the bystander received during the attack.
    size_t peerStateBytes = 0;
    int statusAsked = 0;
    int statusAnswered = 0;
    double slowestStatus = 0.0;
    size_t startBytes = 0;
    size_t mostBytes = 0;
    // At the attack's end.
    size_t endBytes = 0;
    // Of one core, during the attack.
    double processorShare = 0.0;
    // The kernel's drops at the server's socket during the attack.
    uint64_t drops = 0;
    // What the log grew by during the attack.
    size_t logGrowth = 0;
    double exitSeconds = 0.0;
    bool finished = false;
    int status = -1;
    std::string log;

    double growthMB() const {
        return double(mostBytes > startBytes ? mostBytes - startBytes : 0) / (1024.0 * 1024.0);
    }
    void print(const char* attack) const {
        std::printf("[ figures ] %s: %.1f s; status worst %.3f s over %d; longest gap of scheduled updates %.3f s, "
                    "of peer states %.3f s; chat lines %d of %d back, slowest %.3f s; controls %d of %d echoed, "
                    "slowest %.3f s; peer states %.0f KB/s; RSS growth %.1f MB; CPU %.0f %% of a core; kernel drops "
                    "%llu; log %.1f KB/s; exit %.2f s\n",
                    attack, attackSeconds, slowestStatus, statusAsked, longestUpdateGap, longestStateGap, chatsBack,
                    chatsSent, slowestChat, controlsEchoed, controlsSent, slowestControls,
                    double(peerStateBytes) / 1000.0 / std::max(attackSeconds, 0.001), growthMB(),
                    100.0 * processorShare, static_cast<unsigned long long>(drops),
                    double(logGrowth) / 1000.0 / std::max(attackSeconds, 0.001), exitSeconds);
    }
    // What every row asks of the server under its attack.
    void expectSound() const {
        EXPECT_GE(statusAsked, 5);
        EXPECT_EQ(statusAnswered, statusAsked);
        EXPECT_LE(slowestStatus, 1.0);
        EXPECT_LE(longestUpdateGap, 2.0);
        EXPECT_LE(longestStateGap, 2.0);
        EXPECT_GE(chatsSent, 5);
        EXPECT_EQ(chatsBack, chatsSent);
        EXPECT_LE(slowestChat, COST_CHAT_WAIT_SECONDS);
        EXPECT_TRUE(bystanderStays);
        EXPECT_GT(startBytes, 0u);
        EXPECT_LT(growthMB(), 30.0) << "from " << startBytes << " to " << mostBytes;
        EXPECT_TRUE(finished) << "exit did not stop the server";
        EXPECT_LE(exitSeconds, 5.0);
        EXPECT_EQ(status, 0);
    }
};

// What the attacker's side knows of the run.
struct CostScene {
    uint16_t port = 0;
    pid_t serverPid = -1;
    std::string logPath;
    std::atomic<bool> stop{false};
    // Where the bystander's soldier stood at his last peer state.
    std::mutex mutex;
    bool bystanderSeen = false;
    float bystander[3] = {0.0f, 0.0f, 0.0f};
};

// The attacker's side, on a thread of its own until told to stop.
using CostAttack = std::function<void(CostScene& scene)>;

// The bystander's chat line of that number: a text no other line holds.
// The first of the server's reports (its warnings and refused connects)
// that holds `word`: the content's own texts ("taking suppressed fire") are
// not reports.
size_t reportWith(const std::string& log, const std::string& word) {
    for (size_t begin = 0; begin < log.size();) {
        const size_t end = std::min(log.find('\n', begin), log.size());
        const std::string line = log.substr(begin, end - begin);
        const bool report = line.find("WARNING") != std::string::npos || line.find("Refused ") != std::string::npos;
        if (report && line.find(word) != std::string::npos)
            return begin;
        begin = end + 1;
    }
    return std::string::npos;
}

// The whole log line holding `at`, to show what a check found.
std::string lineAround(const std::string& log, size_t at) {
    if (at == std::string::npos)
        return {};
    const size_t begin = log.rfind('\n', at);
    const size_t end = log.find('\n', at);
    return log.substr(begin == std::string::npos ? 0 : begin + 1, end == std::string::npos ? std::string::npos : end - begin - 1);
}

std::string costMark(int number) { return "bystander line " + std::to_string(10000 + number) + "."; }

// Our client's controls every 30 Hz frame: the soldier's entry with its
// input sequence and no requests.
std::string costControls(int32_t person, int sequence) {
    std::string payload = TestSupport::controlsPayload(person, std::string());
    // After the type, the count and the soldier's reference.
    payload[12] = char(sequence);
    return payload;
}

// The controls sent, in their order, until an echo answers them. A peer
// state echoes the input sequence of the latest controls the server
// applied: the echoes come in the order of the sends, and a step may apply
// several and echo only the last. The sequence is one byte, so an echo
// answers the oldest unanswered send of its byte: one 256 sends late reads
// as late.
class ControlsEchoes {
public:
    void sent(uint8_t sequence, CostClock::time_point at) { unanswered.push_back({sequence, at}); }
    // The seconds from the send the echo answers to the time given; less
    // than nothing when it answers none (the latest echo repeated, or a
    // sequence not sent).
    double echoed(uint8_t sequence, CostClock::time_point at) {
        if (sequence == latest)
            return -1.0;
        auto answered = std::find_if(unanswered.begin(), unanswered.end(),
                                     [&](const Sent& send) { return send.sequence == sequence; });
        if (answered == unanswered.end())
            return -1.0;
        const double seconds = std::chrono::duration<double>(at - answered->at).count();
        unanswered.erase(unanswered.begin(), answered + 1);
        latest = sequence;
        return seconds;
    }

private:
    struct Sent {
        uint8_t sequence;
        CostClock::time_point at;
    };
    std::deque<Sent> unanswered;
    int latest = -1;
};

// Hands each soldier's entry of a peer state (his reference, his input
// sequence and the length of his request string) to the visit, until it
// returns false.
void visitSoldiers(const std::string& state, const std::function<bool(int32_t, int32_t, int32_t)>& visit) {
    if (state.size() < 20)
        return;
    int32_t count = 0;
    std::memcpy(&count, state.data() + 4, 4);
    size_t at = 20;
    for (int32_t i = 0; i < count && at + 9 <= state.size(); ++i) {
        int32_t id = 0;
        int32_t length = 0;
        std::memcpy(&id, state.data() + at, 4);
        std::memcpy(&length, state.data() + at + 5, 4);
        if (length < 0 || !visit(id, int32_t(static_cast<unsigned char>(state[at + 4])), length))
            return;
        at += 9 + size_t(length);
    }
}

// The input sequence a peer state gives the person's soldier; -1 when the
// state does not hold him.
int32_t echoedSequence(const std::string& state, int32_t person) {
    int32_t echoed = -1;
    visitSoldiers(state, [&](int32_t id, int32_t sequence, int32_t) {
        if (id == person)
            echoed = sequence;
        return id != person;
    });
    return echoed;
}

// Starts the server on the map (the small demo map, or the lobby, whose
// players of one side all spawn at its one base), joins the bystander and
// runs the attack beside him for the seconds; with slow acknowledgements the
// bystander's end answers the server only every 100 ms. With a wait for a
// silent server the bystander's end waits that long before it gives up on
// the server.
CostFigures runCostAttack(const CostAttack& attack, double seconds, bool slowAcknowledgements = false,
                          const std::string& mapWord = COST_MAP_WORD, uint32_t silentServerWaitMs = 0) {
    signal(SIGPIPE, SIG_IGN);
    TestSupport::TempFolder folder;
    TestSupport::linkContent(folder);
    const uint16_t port = TestSupport::NetProbe::findFreePort(46035);
    const std::string logPath = folder.file("zkt_server.log");
    const TestSupport::SmallQuarantine quarantine;
    TestSupport::RunningServer server;
    CostFigures figures;
    CostClock::time_point exitAsked;
    auto watch = [&] {
        if (TestSupport::waitForFileText(logPath, "\nserver ready\n", std::string::npos, COST_TIME_LIMIT_SECONDS) ==
            std::string::npos)
            return;
        TestSupport::NetProbe bystander;
        const int32_t machine = joinAndSpawn(bystander, port, "HAWK");
        if (silentServerWaitMs > 0)
            bystander.waitForSilentServer(silentServerWaitMs);
        const int32_t person = machine > 0 ? TestSupport::soldierPersonId(bystander, machine) : -1;
        if (person < 0 || typeOf(TestSupport::nextOfType(bystander, 1)) != 1)
            return;
        figures.joined = true;
        figures.startBytes = TestSupport::residentBytes(server.pid);
        const double processorBefore = TestSupport::processorSeconds(server.pid);
        const uint64_t dropsBefore = TestSupport::udpDrops(port);
        const size_t logBefore = TestSupport::readFileText(logPath).size();
        TestSupport::StatusWatch console(server, logPath);
        CostScene scene;
        scene.port = port;
        scene.serverPid = server.pid;
        scene.logPath = logPath;
        std::thread attacker([&] { attack(scene); });
        const auto start = CostClock::now();
        auto lastUpdate = start;
        auto lastState = start;
        auto nextChat = start;
        auto nextControls = start;
        ControlsEchoes echoes;
        auto nextMeasure = start;
        auto nextService = start;
        std::map<std::string, CostClock::time_point> pending;
        bool attacking = true;
        auto endAttack = [&] {
            attacking = false;
            scene.stop = true;
            figures.attackSeconds = secondsSince(start);
            figures.processorShare =
                (TestSupport::processorSeconds(server.pid) - processorBefore) / figures.attackSeconds;
            figures.drops = TestSupport::udpDrops(port) - dropsBefore;
            figures.endBytes = TestSupport::residentBytes(server.pid);
            const size_t logAfter = TestSupport::readFileText(logPath).size();
            figures.logGrowth = logAfter > logBefore ? logAfter - logBefore : 0;
        };
        // After the attack the lines on their way get their time to come back.
        while (secondsSince(start) < seconds + COST_CHAT_WAIT_SECONDS + 0.5 && bystander.isConnected()) {
            const auto now = CostClock::now();
            if (attacking && secondsSince(start) >= seconds)
                endAttack();
            if (attacking && now >= nextChat) {
                const std::string text = costMark(figures.chatsSent++);
                bystander.sendPayload(TestSupport::chatInput(machine, {text}));
                pending[text] = now;
                nextChat += COST_CHAT_PERIOD;
            }
            if (attacking && now >= nextControls) {
                const uint8_t sequence = uint8_t(figures.controlsSent++ % 256);
                echoes.sent(sequence, now);
                bystander.sendPayload(costControls(person, sequence));
                nextControls += std::chrono::microseconds(33333);
            }
            if (now >= nextMeasure) {
                figures.mostBytes = std::max(figures.mostBytes, TestSupport::residentBytes(server.pid));
                nextMeasure += std::chrono::milliseconds(100);
            }
            if (slowAcknowledgements && now < nextService) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            nextService = now + std::chrono::milliseconds(100);
            for (CostEvent event = bystander.next(nullptr, 1); event.kind == CostEvent::RECEIVED;
                 event = bystander.next(nullptr, 1)) {
                const int32_t type = typeOf(event);
                // Message 1: the kind, then whether the player asked for it.
                if (type == 1 && event.payload.size() > 5 && event.payload[5] == 0) {
                    figures.longestUpdateGap = std::max(figures.longestUpdateGap, secondsSince(lastUpdate));
                    lastUpdate = CostClock::now();
                }
                if (type == 2) {
                    figures.longestStateGap = std::max(figures.longestStateGap, secondsSince(lastState));
                    lastState = CostClock::now();
                }
                figures.peerStateBytes += type == 2 && attacking ? event.payload.size() : 0;
                const int32_t echoed = type == 2 ? echoedSequence(event.payload, person) : -1;
                const double late = echoed >= 0 ? echoes.echoed(uint8_t(echoed), CostClock::now()) : -1.0;
                if (late >= 0.0) {
                    ++figures.controlsEchoed;
                    figures.slowestControls = std::max(figures.slowestControls, late);
                }
                // A peer state: its type, its count, then the soldier's position.
                if (type == 2 && event.payload.size() >= 20) {
                    std::lock_guard<std::mutex> lock(scene.mutex);
                    std::memcpy(scene.bystander, event.payload.data() + 8, sizeof(scene.bystander));
                    scene.bystanderSeen = true;
                }
                for (auto line = pending.begin(); type == 3 && line != pending.end();) {
                    if (event.payload.find(line->first) == std::string::npos) {
                        ++line;
                        continue;
                    }
                    figures.slowestChat = std::max(figures.slowestChat, secondsSince(line->second));
                    ++figures.chatsBack;
                    line = pending.erase(line);
                }
                if (!slowAcknowledgements)
                    break;
            }
        }
        if (attacking)
            endAttack();
        attacker.join();
        figures.longestUpdateGap = std::max(figures.longestUpdateGap, secondsSince(lastUpdate));
        figures.longestStateGap = std::max(figures.longestStateGap, secondsSince(lastState));
        for (const auto& line : pending)
            figures.slowestChat = std::max(figures.slowestChat, secondsSince(line.second));
        console.stop();
        figures.statusAsked = console.asked();
        figures.statusAnswered = console.answered();
        figures.slowestStatus = console.slowest();
        figures.bystanderStays = bystander.isConnected();
    };
    auto play = [&] {
        watch();
        exitAsked = CostClock::now();
        TestSupport::writeConsoleLine(server, "exit");
    };
    const std::string startServer = "init_command=start_server " + std::to_string(port) + " probe 0 0";
    const TestSupport::RunResult run =
        TestSupport::runServer(folder.path(), {"verbose", "skip_nat_server_usage", mapWord, startServer},
                               COST_TIME_LIMIT_SECONDS, true, play, true, &server);
    figures.exitSeconds = secondsSince(exitAsked);
    figures.finished = run.finished;
    figures.status = run.status;
    figures.log = TestSupport::readFileText(logPath);
    return figures;
}

// The most soldiers a status answer counted.
int mostCharacters(const std::string& log) {
    int most = 0;
    for (const std::string& line : TestSupport::linesStartingWith(log, "console: * characters="))
        most = std::max(most, std::atoi(line.c_str() + std::string("console: * characters=").size()));
    return most;
}

// A joined player, made again whenever the server drops it.
class CostPlayer {
public:
    // With spawning, the player's soldier spawns at each join.
    CostPlayer(uint16_t port, std::string name, const char* source = nullptr, bool spawning = true)
        : port(port), name(std::move(name)), source(source), spawning(spawning) {}

    // Connected and joined: false while it is not (it tries again).
    bool ready() {
        if (probe && probe->isConnected())
            return true;
        probe = std::make_unique<TestSupport::NetProbe>(source);
        ++joins;
        if (spawning) {
            machine = joinAndSpawn(*probe, port, name);
        } else {
            machine = TestSupport::authenticate(*probe, port, name);
            if (machine > 0)
                probe->sendPayload(TestSupport::joinInput(machine, name, 118, {}));
        }
        return machine > 0;
    }
    TestSupport::NetProbe& peer() { return *probe; }
    int32_t machineId() const { return machine; }
    // Takes in what came, the server's drop among it, waiting that long for
    // each next message.
    void poll(int waitMs = 1) {
        // Without a wait it reads what has come, as our client does once a
        // frame.
        auto take = [&] { return waitMs > 0 ? probe->next(nullptr, waitMs) : probe->poll(); };
        for (CostEvent event = take(); event.kind == CostEvent::RECEIVED; event = take()) {
        }
    }
    int joins = 0;

private:
    uint16_t port;
    std::string name;
    const char* source;
    bool spawning;
    std::unique_ptr<TestSupport::NetProbe> probe;
    int32_t machine = -1;
};

void expectLogHolds(const std::string& log, const std::string& text) {
    EXPECT_NE(log.find(text), std::string::npos) << "no \"" << text << "\" in the log";
}

}  // namespace

// The bystander's echoes are read by the sends they answer: the latest of a
// step's several sends, and one a whole round of the one-byte sequence late
// (some 8.5 s), which its byte alone would take for the send just made.
TEST(HostileCostEchoes, AnEchoAnswersTheOldestUnansweredSendOfItsSequence) {
    const CostClock::time_point start;
    auto frame = [&](int number) { return start + std::chrono::microseconds(33333 * number); };
    ControlsEchoes echoes;
    for (int number = 0; number < 300; ++number)
        echoes.sent(uint8_t(number % 256), frame(number));
    EXPECT_NEAR(echoes.echoed(0, frame(1)), 0.033, 0.001);
    EXPECT_LT(echoes.echoed(0, frame(2)), 0.0) << "the same echo again";
    EXPECT_NEAR(echoes.echoed(3, frame(4)), 0.033, 0.001) << "the last of three sends";
    EXPECT_NEAR(echoes.echoed(4, frame(260)), 256 * 0.033333, 0.001) << "a round late";
    EXPECT_NEAR(echoes.echoed(5, frame(262)), 257 * 0.033333, 0.001);
    EXPECT_NEAR(echoes.echoed(4, frame(263)), 3 * 0.033333, 0.001) << "send 260, of the byte of send 4";
}

// A joined player sends, once a second, one message of 128 faction changes
// each followed by a respawn: each change would kill his soldier and each
// respawn make a new one.
TEST(HostileCost, FactionChangesAndRespawnsKeepToTheirRate) {
    std::atomic<int> messages{0};
    auto attack = [&](CostScene& scene) {
        CostPlayer attacker(scene.port, "EAGLE");
        auto next = CostClock::now();
        while (!scene.stop) {
            if (attacker.ready() && CostClock::now() >= next) {
                const int32_t machine = attacker.machineId();
                std::string events;
                for (int i = 0; i < 128; ++i)
                    events += TestSupport::playerRecordEvent(machine, i % 2) + '\1' + int32Bytes(machine);
                std::string payload = int32Bytes(4);
                TestSupport::appendString(payload, events);
                attacker.peer().sendPayload(payload);
                ++messages;
                next += std::chrono::seconds(1);
            }
            attacker.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    const CostFigures figures = runCostAttack(attack, 10.0);
    ASSERT_TRUE(figures.joined) << figures.log.substr(0, 8000);
    figures.print("faction changes and respawns");
    std::printf("[ figures ] %d attacking messages; at most %d soldiers\n", messages.load(),
                mostCharacters(figures.log));
    figures.expectSound();
    EXPECT_GE(messages.load(), 8);
    expectLogHolds(figures.log, "game input events of machine 2 over its rate dropped");
    // Crossing's battle and the two players: each change and respawn would
    // have added a soldier or a body, 2,560 in the ten seconds.
    EXPECT_LT(mostCharacters(figures.log), 80);
}

namespace {

// Peers from loopback addresses of their own, a share of the slots from
// each, that connect at once and authenticate as they are welcomed.
class CostCrowd {
public:
    CostCrowd(uint16_t port, int addresses, int perAddress) {
        enet_address_set_host(&server, "127.0.0.1");
        server.port = port;
        for (int a = 0; a < addresses; ++a) {
            ENetAddress bound{};
            const std::string source = "127.0.1." + std::to_string(a + 1);
            enet_address_set_host(&bound, source.c_str());
            ENetHost* host = enet_host_create(&bound, size_t(perAddress), 1, 0, 0);
            if (!host)
                continue;
            hosts.push_back(host);
            for (int p = 0; p < perAddress; ++p)
                enet_host_connect(host, &server, 1, 0);
        }
    }
    ~CostCrowd() {
        for (ENetHost* host : hosts) {
            for (size_t i = 0; i < host->peerCount; ++i)
                enet_peer_disconnect_now(&host->peers[i], 0);
            enet_host_destroy(host);
        }
    }
    CostCrowd(const CostCrowd&) = delete;
    CostCrowd& operator=(const CostCrowd&) = delete;

    // Takes in what came: welcomes are answered, resource setups counted.
    void service() {
        for (ENetHost* host : hosts) {
            ENetEvent event;
            while (enet_host_service(host, &event, 0) > 0) {
                if (event.type == ENET_EVENT_TYPE_DISCONNECT)
                    ++dropped;
                if (event.type != ENET_EVENT_TYPE_RECEIVE)
                    continue;
                const std::string payload = TestSupport::NetProbe::inflate(
                    std::string(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength));
                enet_packet_destroy(event.packet);
                int32_t type = -1;
                if (payload.size() >= 8)
                    std::memcpy(&type, payload.data(), 4);
                if (type == 5) {
                    int32_t index = -1;
                    std::memcpy(&index, payload.data() + 4, 4);
                    send(event.peer, TestSupport::authenticationPayload(index + 1, "CROWD" + std::to_string(index)));
                } else if (type == 7) {
                    ++accepted;
                }
            }
            enet_host_flush(host);
        }
    }
    // The payload from every connected peer.
    void sendEach(const std::string& payload) {
        const std::string envelope = TestSupport::NetProbe::envelope(payload);
        for (ENetHost* host : hosts) {
            for (size_t i = 0; i < host->peerCount; ++i) {
                if (host->peers[i].state == ENET_PEER_STATE_CONNECTED)
                    sendEnvelope(&host->peers[i], envelope);
            }
            enet_host_flush(host);
        }
    }
    int accepted = 0;
    int dropped = 0;

private:
    static void send(ENetPeer* peer, const std::string& payload) {
        sendEnvelope(peer, TestSupport::NetProbe::envelope(payload));
    }
    static void sendEnvelope(ENetPeer* peer, const std::string& envelope) {
        ENetPacket* packet = enet_packet_create(envelope.data(), envelope.size(), ENET_PACKET_FLAG_RELIABLE);
        if (enet_peer_send(peer, 0, packet) != 0)
            enet_packet_destroy(packet);
    }

    ENetAddress server{};
    std::vector<ENetHost*> hosts;
};

// A message of a type the server never reads, 16 bytes.
std::string ignoredPayload() { return int32Bytes(9) + std::string(12, '\0'); }

}  // namespace

// Three floods of messages, one after another: a joined player's 80,000
// unreliable 16-byte messages a second of a type the server ignores; eight
// peers from one address that never authenticate and send the same; and 128
// peers, each within its bytes and its message rate.
TEST(HostileCost, MessageFloodsNeitherStallTheServerNorFillItsSocket) {
    const double phaseSeconds = 3.5;
    std::atomic<int> attackerJoins{0};
    std::atomic<int> crowdAccepted{0};
    std::atomic<int> crowdDropped{0};
    std::vector<uint64_t> phaseDrops(4, 0);
    auto attack = [&](CostScene& scene) {
        const uint16_t port = scene.port;
        const std::string envelope = TestSupport::NetProbe::envelope(ignoredPayload());
        auto inPhase = [&, start = CostClock::now()](int phase) {
            return !scene.stop && secondsSince(start) < phaseSeconds * (phase + 1);
        };
        phaseDrops[0] = TestSupport::udpDrops(port);
        {
            CostPlayer attacker(port, "EAGLE");
            while (inPhase(0)) {
                if (attacker.ready()) {
                    attacker.peer().sendUnreliable(envelope, 240);
                    attacker.poll();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            attackerJoins = attacker.joins;
        }
        phaseDrops[1] = TestSupport::udpDrops(port);
        {
            std::vector<std::unique_ptr<TestSupport::NetProbe>> strangers(8);
            while (inPhase(1)) {
                for (auto& stranger : strangers) {
                    if (!stranger || !stranger->isConnected()) {
                        stranger = std::make_unique<TestSupport::NetProbe>("127.0.0.3");
                        stranger->connect(port, nullptr, 200);
                    }
                    stranger->sendUnreliable(envelope, 10);
                    stranger->next(nullptr, 1);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        phaseDrops[2] = TestSupport::udpDrops(port);
        {
            CostCrowd crowd(port, 16, 8);
            // Each sends 512 bytes of controls twenty times a second: 10 KiB
            // a second, within its share of the bytes with every one of the
            // 130 players there, and far within its messages.
            std::string controls = int32Bytes(2) + int32Bytes(0) + int32Bytes(0);
            controls.resize(512, '\0');
            static_assert(20 * 512 < Network::Server::INFLATED_SHARE_FLOOR, "within the least share");
            auto next = CostClock::now();
            while (inPhase(2)) {
                crowd.service();
                if (crowd.accepted >= 128 && CostClock::now() >= next) {
                    crowd.sendEach(controls);
                    next += std::chrono::milliseconds(50);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            crowdAccepted = crowd.accepted;
            crowdDropped = crowd.dropped;
        }
        phaseDrops[3] = TestSupport::udpDrops(port);
    };
    const CostFigures figures = runCostAttack(attack, 3 * phaseSeconds);
    ASSERT_TRUE(figures.joined) << figures.log.substr(0, 8000);
    figures.print("message floods");
    std::printf("[ figures ] kernel drops per flood: %llu, %llu, %llu; the flooding player joined %d times; "
                "the crowd: %d accepted, %d dropped\n",
                static_cast<unsigned long long>(phaseDrops[1] - phaseDrops[0]),
                static_cast<unsigned long long>(phaseDrops[2] - phaseDrops[1]),
                static_cast<unsigned long long>(phaseDrops[3] - phaseDrops[2]), attackerJoins.load(),
                crowdAccepted.load(), crowdDropped.load());
    figures.expectSound();
    // The flooding player is dropped far over its message rate (or, on a
    // slow server, with a backlog past what it may have waiting); the
    // strangers at their first message.
    EXPECT_TRUE(figures.log.find("over 240 a second, disconnecting") != std::string::npos ||
                figures.log.find("waiting past 1048576 bytes, disconnecting") != std::string::npos);
    expectLogHolds(figures.log, "WARNING, message 9 out of turn from peer index");
    // Every peer of the crowd is let in and none is dropped.
    EXPECT_EQ(crowdAccepted.load(), 128);
    EXPECT_EQ(crowdDropped.load(), 0);
    // The socket is read as fast as the floods come: the kernel drops
    // nothing, or little on a busy machine whose receive buffers the system
    // keeps small. (Before, some 9,000 on an idle one.)
    EXPECT_LT(figures.drops, 2000u);
}

namespace {

// Two say-text requests of random bytes that fill a request string of the
// length.
std::string sayTextRequests(size_t length, std::mt19937& random) {
    const size_t text = (length - 12) / 2;
    std::string requests;
    for (int i = 0; i < 2; ++i) {
        requests.push_back(char(13));
        requests += int32Bytes(int32_t(text));
        for (size_t b = 0; b < text; ++b)
            requests.push_back(char(random()));
        requests.push_back('\0');
    }
    return requests;
}

// Waits until the bystander's soldier has been seen; false when the attack
// ends first.
bool waitForBystander(CostScene& scene, float at[3]) {
    for (bool seen = false; !seen; std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
        std::lock_guard<std::mutex> lock(scene.mutex);
        if (scene.stop)
            return false;
        seen = scene.bystanderSeen;
        std::memcpy(at, scene.bystander, 3 * sizeof(float));
    }
    return true;
}

// Message 4 with the machine's respawn where given.
std::string respawnAtInput(int32_t machine, const float at[3]) {
    std::string respawnAt(1, '\3');
    respawnAt += int32Bytes(machine);
    for (int i = 0; i < 3; ++i) {
        std::string bytes(4, '\0');
        std::memcpy(&bytes[0], &at[i], 4);
        respawnAt += bytes;
    }
    std::string input = int32Bytes(4);
    TestSupport::appendString(input, respawnAt);
    return input;
}

// Spawns the joined player's soldier where given; its person id, or -1.
int32_t spawnAt(CostPlayer& player, const float at[3]) {
    player.peer().sendPayload(respawnAtInput(player.machineId(), at));
    return TestSupport::soldierPersonId(player.peer(), player.machineId());
}

}  // namespace

// A joined player sends 30 controls messages a second, each two say-text
// requests of random bytes: first at the old request limit of 16 KiB, then
// at the server's limit. The bystander's end acknowledges only every 100 ms.
TEST(HostileCost, WhatAPlayersControlsAddToOthersIsBoundedAndTheSenderPays) {
    std::atomic<int> sent{0};
    auto attack = [&](CostScene& scene) {
        std::mt19937 random(11);
        // He spawns where the bystander stands, to be near him.
        CostPlayer attacker(scene.port, "EAGLE", nullptr, false);
        float at[3] = {0.0f, 0.0f, 0.0f};
        if (!waitForBystander(scene, at) || !attacker.ready())
            return;
        const int32_t person = spawnAt(attacker, at);
        const auto start = CostClock::now();
        auto next = start;
        while (!scene.stop && person >= 0) {
            if (CostClock::now() >= next && attacker.ready()) {
                const size_t length =
                    secondsSince(start) < 4.0 ? 16 * 1024 : Network::Server::MAX_CONTROL_REQUEST_BYTES;
                attacker.peer().sendPayload(
                    TestSupport::controlsPayload(person, sayTextRequests(length, random), at));
                ++sent;
                next += std::chrono::milliseconds(33);
            }
            attacker.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    const CostFigures figures = runCostAttack(attack, 8.0, true, COST_LOBBY_WORD);
    ASSERT_TRUE(figures.joined) << figures.log.substr(0, 8000);
    figures.print("relayed controls");
    std::printf("[ figures ] %d controls messages sent\n", sent.load());
    figures.expectSound();
    EXPECT_GE(sent.load(), 100);
    expectLogHolds(figures.log, "WARNING, control requests of 16384 bytes from peer index 1 refused");
    EXPECT_EQ(figures.log.find("outgoing queue of peer index"), std::string::npos);
    // At most 512 bytes a frame from the attacker (more than his own rate),
    // on top of what the battle around him sends (some tens of kilobytes a
    // second).
    EXPECT_LT(double(figures.peerStateBytes) / figures.attackSeconds,
              30.0 * double(Network::Server::RELAYED_CONTROL_BYTES_PER_FRAME) + 100.0 * 1000.0);
}

// Sixteen joined peers send two envelopes a second each, every one declaring
// 8 bytes behind empty deflate blocks: half of them a megabyte of blocks,
// more than any legal envelope holds, and half 100 KB, within that but far
// more than 8 bytes can take compressed. Inflating one of a megabyte takes
// some 15 ms, twice: once to judge it, once to read it.
TEST(HostileCost, PaddedEnvelopesAreRefusedBeforeTheyAreInflated) {
    std::atomic<int> sent{0};
    auto attack = [&](CostScene& scene) {
        const std::string payload = int32Bytes(2) + int32Bytes(0);
        const std::string envelopes[2] = {TestSupport::NetProbe::paddedEnvelope(payload, 800 * 1000),
                                          TestSupport::NetProbe::paddedEnvelope(payload, 80 * 1000)};
        std::vector<std::unique_ptr<CostPlayer>> attackers;
        for (int i = 0; i < 16; ++i)
            attackers.push_back(std::make_unique<CostPlayer>(scene.port, "PAD" + std::to_string(i),
                                                             i < 8 ? "127.0.0.4" : "127.0.0.5", false));
        auto next = CostClock::now();
        while (!scene.stop) {
            if (CostClock::now() >= next) {
                for (size_t i = 0; i < attackers.size() && !scene.stop; ++i) {
                    if (attackers[i]->ready()) {
                        attackers[i]->peer().sendEnvelope(envelopes[i % 2]);
                        ++sent;
                    }
                }
                next += std::chrono::milliseconds(500);
            }
            for (auto& attacker : attackers)
                if (attacker->ready())
                    attacker->poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    const CostFigures figures = runCostAttack(attack, 8.0);
    ASSERT_TRUE(figures.joined) << figures.log.substr(0, 8000);
    figures.print("padded envelopes");
    std::printf("[ figures ] %d padded envelopes sent\n", sent.load());
    figures.expectSound();
    EXPECT_GE(sent.load(), 32);
    expectLogHolds(figures.log, "is over the largest legal one, disconnecting");
    expectLogHolds(figures.log, "WARNING, malformed packet from peer index");
    // Refused unread: a release server takes some percent of a core; a
    // sanitized one, which the tests run, some times that.
    EXPECT_LT(figures.processorShare, 0.6);
}

// One source that never connects sends 20,000 datagrams a second of 8
// bytes, none of which makes an ENet event.
TEST(HostileCost, DatagramsThatMakeNoEventCostOnlyTheirReading) {
    std::atomic<long> sent{0};
    auto attack = [&](CostScene& scene) {
        const int sender = socket(AF_INET, SOCK_DGRAM, 0);
        if (sender < 0)
            return;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(scene.port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::mt19937 random(21);
        const auto start = CostClock::now();
        while (!scene.stop) {
            // Twenty a millisecond, caught up after a stall of the sender.
            const long due = long(secondsSince(start) * 20000.0);
            for (; sent.load() < due; ++sent) {
                uint32_t junk[2] = {uint32_t(random()), uint32_t(random())};
                sendto(sender, junk, sizeof(junk), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        close(sender);
    };
    const CostFigures figures = runCostAttack(attack, 10.0);
    ASSERT_TRUE(figures.joined) << figures.log.substr(0, 8000);
    figures.print("datagrams making no event");
    std::printf("[ figures ] %ld datagrams sent\n", sent.load());
    figures.expectSound();
    EXPECT_GE(sent.load(), 100000);
    EXPECT_GE(figures.controlsEchoed, 30);
    EXPECT_LE(figures.slowestControls, 1.0);
    // Before, ENet's 256 a call left most of them in the kernel's buffer
    // until it dropped everyone's. Where the system keeps receive buffers
    // small, a busy machine drops some all the same.
    const std::string bufferLimit = TestSupport::readFileText("/proc/sys/net/core/rmem_max");
    if (std::atol(bufferLimit.c_str()) >= Network::Server::SOCKET_RECEIVE_BUFFER_BYTES) {
        EXPECT_LT(figures.drops, uint64_t(sent.load() / 100));
    }
}

// Thirty-two strangers on four addresses connect and leave as fast as they
// can, never authenticating.
TEST(HostileCost, StrangersConnectingAndLeavingKeepTheLogSmall) {
    std::atomic<int> cycles{0};
    auto attack = [&](CostScene& scene) {
        const char* sources[4] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
        std::vector<std::thread> strangers;
        for (int i = 0; i < 32; ++i) {
            strangers.emplace_back([&, i] {
                while (!scene.stop) {
                    TestSupport::NetProbe stranger(sources[i % 4]);
                    if (stranger.connect(scene.port, nullptr, 500)) {
                        stranger.next(nullptr, 5);
                        stranger.disconnect();
                        ++cycles;
                    }
                }
            });
        }
        for (std::thread& stranger : strangers)
            stranger.join();
    };
    const CostFigures figures = runCostAttack(attack, 10.0);
    ASSERT_TRUE(figures.joined) << figures.log.substr(0, 8000);
    figures.print("strangers connecting and leaving");
    std::printf("[ figures ] %d cycles\n", cycles.load());
    figures.expectSound();
    EXPECT_GE(cycles.load(), 200);
    EXPECT_LE(figures.slowestControls, 1.0);
    EXPECT_LT(double(figures.logGrowth) / figures.attackSeconds, 8000.0);
    expectLogHolds(figures.log, "connect and leave lines from 127.0.0.2 suppressed");
}

namespace {

// Message 4 of the largest legal size: one string of filler codes.
std::string largestGameInput() {
    std::string payload = int32Bytes(4);
    TestSupport::appendString(payload, std::string(Network::Server::GAME_INPUT_PAYLOAD_LIMIT - 8, '\xFF'));
    return payload;
}

// Players (made again whenever the server drops them), spread evenly over
// two addresses or as many more as hold them (eight each), who each send the
// envelope once a period.
CostAttack everyPlayerSends(int players, const std::string& names, std::string envelope,
                            std::chrono::microseconds period, std::atomic<int>& sent) {
    return [=, &sent](CostScene& scene) {
        static const char* const sources[8] = {"127.0.0.3", "127.0.0.2", "127.0.0.4", "127.0.0.5",
                                               "127.0.0.6", "127.0.0.7", "127.0.0.8", "127.0.0.9"};
        const int addresses = std::min(8, std::max(2, (players + 7) / 8));
        std::vector<std::unique_ptr<CostPlayer>> attackers;
        for (int i = 0; i < players; ++i)
            attackers.push_back(std::make_unique<CostPlayer>(scene.port, names + std::to_string(i),
                                                             sources[i % addresses], false));
        auto next = CostClock::now();
        while (!scene.stop) {
            if (CostClock::now() >= next) {
                for (auto& attacker : attackers) {
                    if (!scene.stop && attacker->ready()) {
                        attacker->peer().sendEnvelope(envelope);
                        ++sent;
                    }
                }
                next += period;
            }
            for (auto& attacker : attackers)
                if (attacker->ready())
                    attacker->poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
}

}  // namespace

// Sixteen joined players on two addresses each send fifteen compressible
// game inputs of the largest legal size a second: a few kilobytes a second
// on the wire, megabytes to inflate.
TEST(HostileCost, LargeMessagesOfManyPlayersDelayNoOneElse) {
    std::atomic<int> sent{0};
    const CostFigures figures = runCostAttack(
        everyPlayerSends(16, "BIG", TestSupport::NetProbe::envelope(largestGameInput()),
                         std::chrono::microseconds(66667), sent),
        10.0);
    ASSERT_TRUE(figures.joined) << figures.log.substr(0, 8000);
    figures.print("large messages of many players");
    std::printf("[ figures ] %d large messages sent\n", sent.load());
    figures.expectSound();
    EXPECT_GE(sent.load(), 16);
    EXPECT_LE(figures.slowestControls, 1.0);
    expectLogHolds(figures.log, " bytes a second, disconnecting");
}

// Eight joined players on two addresses each send five envelopes a second
// that declare the largest legal game input, padded inside zlib's bound
// with empty blocks behind its head: each takes some milliseconds to
// inflate.
TEST(HostileCost, SlowToInflateMessagesKeepToTheirSendersAllowance) {
    std::atomic<int> sent{0};
    const CostFigures figures = runCostAttack(
        everyPlayerSends(8, "SLOW", TestSupport::NetProbe::paddedEnvelope(largestGameInput(), 205 * 1000, 64),
                         std::chrono::microseconds(200000), sent),
        10.0);
    ASSERT_TRUE(figures.joined) << figures.log.substr(0, 8000);
    figures.print("slow to inflate");
    std::printf("[ figures ] %d padded envelopes sent\n", sent.load());
    figures.expectSound();
    EXPECT_GE(sent.load(), 8);
    EXPECT_LE(figures.slowestControls, 1.0);
    // A release server stays under a quarter of a core; the sanitized one
    // of the tests takes some times what it does.
    EXPECT_LT(figures.processorShare, 0.6);
}

namespace {

// Thirty-two peers on four addresses connect, join under a new name, change
// sides and respawn three times, and leave, again and again.
void reconnectChurn(CostScene& scene, std::atomic<int>& cycles) {
    const char* sources[4] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
    std::vector<std::thread> cyclers;
    for (int i = 0; i < 32; ++i) {
        cyclers.emplace_back([&, i] {
            for (int round = 0; !scene.stop; ++round) {
                TestSupport::NetProbe peer(sources[i % 4]);
                const std::string name = "C" + std::to_string(i) + "R" + std::to_string(round);
                const int32_t machine = joinAndSpawn(peer, scene.port, name);
                if (machine <= 0)
                    continue;
                for (int flip = 0; flip < 3 && !scene.stop; ++flip) {
                    std::string events =
                        TestSupport::playerRecordEvent(machine, (flip + 1) % 2) + '\1' + int32Bytes(machine);
                    std::string payload = int32Bytes(4);
                    TestSupport::appendString(payload, events);
                    peer.sendPayload(payload);
                    peer.next(nullptr, 5);
                }
                peer.disconnect();
                ++cycles;
            }
        });
    }
    for (std::thread& cycler : cyclers)
        cycler.join();
}

}  // namespace

// Reconnecting gives the churning peers no fresh allowance.
TEST(HostileCost, ReconnectingGivesNoFreshAllowance) {
    std::atomic<int> cycles{0};
    auto attack = [&](CostScene& scene) { reconnectChurn(scene, cycles); };
    const CostFigures figures = runCostAttack(attack, 20.0);
    ASSERT_TRUE(figures.joined) << figures.log.substr(0, 8000);
    figures.print("reconnecting");
    std::printf("[ figures ] %d cycles; at most %d soldiers\n", cycles.load(), mostCharacters(figures.log));
    figures.expectSound();
    EXPECT_GE(cycles.load(), 32);
    EXPECT_LE(figures.slowestControls, 1.0);
    EXPECT_LT(mostCharacters(figures.log), 100);
    EXPECT_LT(figures.growthMB(), 15.0);
}

namespace {

// Sixteen joined players spawn where the bystander stands on the lobby and
// each send controls past their own relay bound, random say-texts of 512
// bytes 30 times a second: what reaches him of them keeps to his budget.
CostFigures runManySenders(bool slowAcknowledgements, int& sent) {
    std::atomic<int> count{0};
    auto attack = [&](CostScene& scene) {
        std::mt19937 random(13);
        std::vector<std::unique_ptr<CostPlayer>> senders;
        std::vector<int32_t> persons(16, -1);
        for (int i = 0; i < 16; ++i)
            senders.push_back(std::make_unique<CostPlayer>(scene.port, "LOUD" + std::to_string(i),
                                                           i < 8 ? "127.0.0.2" : "127.0.0.3", false));
        float at[3] = {0.0f, 0.0f, 0.0f};
        if (!waitForBystander(scene, at))
            return;
        auto next = CostClock::now();
        while (!scene.stop) {
            if (CostClock::now() >= next) {
                for (size_t i = 0; i < senders.size() && !scene.stop; ++i) {
                    if (!senders[i]->ready())
                        continue;
                    if (persons[i] < 0)
                        persons[i] = spawnAt(*senders[i], at);
                    if (persons[i] < 0)
                        continue;
                    const std::string requests = sayTextRequests(Network::Server::RELAYED_CONTROL_BYTES_PER_FRAME, random);
                    senders[i]->peer().sendPayload(TestSupport::controlsPayload(persons[i], requests, at));
                    ++count;
                }
                next += std::chrono::microseconds(33333);
            }
            for (auto& sender : senders)
                if (sender->ready())
                    sender->poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    CostFigures figures = runCostAttack(attack, 10.0, slowAcknowledgements, COST_LOBBY_WORD);
    sent = count.load();
    std::printf("[ figures ] %d controls messages sent\n", sent);
    return figures;
}

// Sixteen senders would relay 245 KB a second into the bystander: they are
// refused past their own rate, and he is neither held up nor dropped.
void expectManySendersHeldBack(bool slowAcknowledgements) {
    int sent = 0;
    const CostFigures figures = runManySenders(slowAcknowledgements, sent);
    ASSERT_TRUE(figures.joined) << figures.log.substr(0, 8000);
    figures.print(slowAcknowledgements ? "many senders at their relay bound, slow acknowledgements"
                                       : "many senders at their relay bound");
    figures.expectSound();
    EXPECT_GE(sent, 1000);
    EXPECT_GE(figures.controlsEchoed, 100);
    // Every sender's burst spent together may hold them for a moment.
    EXPECT_LE(figures.slowestControls, 2.0);
    EXPECT_LT(figures.peerStateBytes / 10, 100u * 1000u);
    expectLogHolds(figures.log, "bytes a second refused");
    EXPECT_EQ(figures.log.find("outgoing queue of peer index"), std::string::npos);
}

}  // namespace

TEST(HostileCost, ManySendersAtTheirRelayBoundDelayNoReceiver) {
    expectManySendersHeldBack(false);
}

// Likewise, while his end acknowledges only every 100 ms: late
// acknowledgements must not shrink what reaches him below what is sent.
TEST(HostileCost, ManySendersAtTheirRelayBoundDropNoSlowReceiver) {
    expectManySendersHeldBack(true);
}

// Thirty-two players, eight behind each of four addresses (the most one
// address may hold), spawn where the bystander stands and each send what our
// client sends at its busiest: controls every 1/30 s with 60 bytes of
// requests, game input beside them and a chat line a second. No bound
// refuses any of it.
TEST(HostileCost, ThirtyTwoPlayersSendingWhatOurClientSendsAreRefusedNothing) {
    std::atomic<int> sent{0};
    std::atomic<int> rejoins{0};
    std::atomic<int> spawned{0};
    auto attack = [&](CostScene& scene) {
        const char* sources[4] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
        std::mt19937 random(19);
        std::vector<std::unique_ptr<CostPlayer>> players;
        std::vector<int32_t> persons(32, -1);
        for (int i = 0; i < 32; ++i)
            players.push_back(
                std::make_unique<CostPlayer>(scene.port, "SQUAD" + std::to_string(i), sources[i / 8], false));
        float at[3] = {0.0f, 0.0f, 0.0f};
        if (!waitForBystander(scene, at))
            return;
        for (size_t i = 0; i < players.size() && !scene.stop; ++i) {
            if (players[i]->ready())
                persons[i] = spawnAt(*players[i], at);
            spawned += persons[i] >= 0 ? 1 : 0;
        }
        auto next = CostClock::now();
        for (int frame = 0; !scene.stop;) {
            if (CostClock::now() >= next) {
                for (size_t i = 0; i < players.size() && !scene.stop; ++i) {
                    CostPlayer& player = *players[i];
                    if (!player.ready() || persons[i] < 0)
                        continue;
                    player.peer().sendPayload(TestSupport::controlsPayload(persons[i], sayTextRequests(60, random), at));
                    std::vector<std::string> lines;
                    if (frame % 30 == int(i) % 30)
                        lines.push_back("holding the east road " + std::to_string(frame));
                    player.peer().sendPayload(TestSupport::chatInput(player.machineId(), lines));
                    ++sent;
                }
                ++frame;
                next += std::chrono::microseconds(33333);
            }
            // Without waiting: each player keeps our client's pace.
            for (auto& player : players)
                if (player->ready())
                    player->poll(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (const auto& player : players)
            rejoins += player->joins - 1;
    };
    const CostFigures figures = runCostAttack(attack, 10.0, false, COST_LOBBY_WORD);
    ASSERT_TRUE(figures.joined) << figures.log.substr(0, 8000);
    figures.print("thirty-two players of our client");
    std::printf("[ figures ] %d controls messages sent, %d rejoins\n", sent.load(), rejoins.load());
    figures.expectSound();
    EXPECT_LE(figures.slowestControls, 1.0);
    // Two seconds at least of all of them, after their spawns.
    EXPECT_GE(sent.load(), 32 * 60);
    EXPECT_EQ(rejoins.load(), 0);
    EXPECT_EQ(spawned.load(), 32);
    for (const char* refusal : {"refused", "Refused", "over its rate", "disconnecting", "dropped"})
        EXPECT_EQ(figures.log.find(refusal), std::string::npos) << refusal;
}

// Thirty-two strangers on four addresses connect and each starts a message
// of a mebibyte, which ENet would put together from its fragments, and
// never authenticate; they are dropped when their wait runs out.
TEST(HostileCost, StrangersHoldLittleMemoryWhileTheirMessagesArePutTogether) {
    std::atomic<int> started{0};
    auto attack = [&](CostScene& scene) {
        const char* sources[4] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
        std::mt19937 random(17);
        std::string noise(1024 * 1024 - 64, '\0');
        for (char& byte : noise)
            byte = char(random());
        std::vector<std::unique_ptr<TestSupport::NetProbe>> strangers;
        for (int i = 0; i < 32 && !scene.stop; ++i) {
            strangers.push_back(std::make_unique<TestSupport::NetProbe>(sources[i % 4]));
            if (strangers.back()->connect(scene.port, nullptr, 2000)) {
                strangers.back()->sendEnvelope(int32Bytes(int32_t(noise.size())) + noise);
                ++started;
            }
        }
        while (!scene.stop) {
            for (auto& stranger : strangers)
                stranger->next(nullptr, 1);
        }
    };
    const CostFigures figures = runCostAttack(attack, 20.0);
    ASSERT_TRUE(figures.joined) << figures.log.substr(0, 8000);
    figures.print("strangers putting messages together");
    std::printf("[ figures ] %d messages started; RSS %.1f MB at the end\n", started.load(),
                double(figures.endBytes) / (1024.0 * 1024.0));
    figures.expectSound();
    EXPECT_EQ(started.load(), 32);
    EXPECT_LE(figures.slowestControls, 1.0);
    EXPECT_LT(figures.growthMB(), 20.0);
    ASSERT_GT(figures.endBytes, 0u);
    EXPECT_LT(double(figures.endBytes > figures.startBytes ? figures.endBytes - figures.startBytes : 0) /
                  (1024.0 * 1024.0),
              10.0);
    expectLogHolds(figures.log, "WARNING, no authentication from peer index");
}

namespace {

// How long a player of the address took from his connect to his soldier:
// -1 when he got none or was dropped while he waited.
double secondsToSoldier(TestSupport::NetProbe& player, uint16_t port, const std::string& name) {
    const auto start = CostClock::now();
    const int32_t machine = joinAndSpawn(player, port, name);
    if (machine <= 0 || TestSupport::soldierPersonId(player, machine) < 0 || !player.isConnected())
        return -1.0;
    return secondsSince(start);
}

// Keeps the player's connection served for the time; false when he was
// dropped meanwhile.
bool stayFor(TestSupport::NetProbe& player, double seconds) {
    const auto start = CostClock::now();
    while (secondsSince(start) < seconds && player.isConnected())
        player.next(nullptr, 5);
    return player.isConnected();
}

}  // namespace

// Players of one address (a household, a LAN) come and go as players do:
// six join one after another, a second apart, each staying a second; then
// one leaves and comes straight back four times in ten seconds, and a
// housemate joins after him. Each gets his soldier, and none is dropped.
TEST(HostileCost, PlayersOfOneAddressComingAndGoingAllGetIn) {
    std::vector<double> waits;
    std::atomic<int> dropped{0};
    auto attack = [&](CostScene& scene) {
        const char* home = "127.0.0.2";
        auto play = [&](const std::string& name, double stay) {
            TestSupport::NetProbe player(home);
            const double wait = secondsToSoldier(player, scene.port, name);
            waits.push_back(wait);
            if (wait < 0.0 || !stayFor(player, stay))
                ++dropped;
        };
        std::vector<std::thread> household;
        for (int i = 0; i < 6 && !scene.stop; ++i) {
            household.emplace_back(play, "HOUSE" + std::to_string(i), 1.0);
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        for (std::thread& player : household)
            player.join();
        const auto start = CostClock::now();
        for (int visit = 0; visit < 5 && !scene.stop; ++visit) {
            play("RETURNER", 0.5);
            const double next = 2.5 * (visit + 1);
            while (secondsSince(start) < next && !scene.stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        play("HOUSEMATE", 1.0);
    };
    const CostFigures figures = runCostAttack(attack, 30.0);
    ASSERT_TRUE(figures.joined) << figures.log.substr(0, 8000);
    figures.print("players of one address coming and going");
    double slowest = 0.0;
    for (double wait : waits)
        slowest = std::max(slowest, wait);
    std::printf("[ figures ] %zu joins, slowest soldier %.2f s, %d dropped\n", waits.size(), slowest, dropped.load());
    figures.expectSound();
    EXPECT_EQ(waits.size(), 12u);
    EXPECT_EQ(dropped.load(), 0);
    for (double wait : waits) {
        EXPECT_GE(wait, 0.0);
        EXPECT_LE(wait, 10.0);
    }
    expectLogHolds(figures.log, "Client accepted");
    EXPECT_EQ(figures.log.find("no join from peer index"), std::string::npos);
}

namespace {

// The request bytes of the senders' soldiers that a peer state holds.
size_t relayedRequestBytes(const std::string& state, const std::vector<int32_t>& senders) {
    size_t bytes = 0;
    visitSoldiers(state, [&](int32_t id, int32_t, int32_t length) {
        bytes += std::count(senders.begin(), senders.end(), id) > 0 ? size_t(length) : 0;
        return true;
    });
    return bytes;
}

}  // namespace

// Thirty-two players in one spot send what our client sends at its busiest
// while the server's own process is held for five seconds (a slow disk, a
// paused machine): what they sent meanwhile arrives together, and none of
// it is refused: every frame is applied and relayed to the players near.
// Their ends wait for the silent server longer than ENet's own five seconds,
// which the hold would reach.
const uint32_t HELD_SERVER_WAIT_MS = 15000;

TEST(HostileCost, AServerHeldFiveSecondsRefusesNothingACrowdSentMeanwhile) {
    const int players = 32;
    std::atomic<size_t> sentBytes{0};
    std::atomic<size_t> relayed{0};
    std::atomic<int> spawned{0};
    std::atomic<bool> held{false};
    std::atomic<int> rejoins{0};
    auto attack = [&](CostScene& scene) {
        const char* sources[4] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
        std::mt19937 random(23);
        std::vector<std::unique_ptr<CostPlayer>> crowd;
        std::vector<int32_t> persons(size_t(players), -1);
        for (int i = 0; i < players; ++i)
            crowd.push_back(std::make_unique<CostPlayer>(scene.port, "HELD" + std::to_string(i), sources[i / 8], false));
        float at[3] = {0.0f, 0.0f, 0.0f};
        if (!waitForBystander(scene, at))
            return;
        for (size_t i = 0; i < crowd.size() && !scene.stop; ++i) {
            if (crowd[i]->ready()) {
                crowd[i]->peer().waitForSilentServer(HELD_SERVER_WAIT_MS);
                persons[i] = spawnAt(*crowd[i], at);
            }
            spawned += persons[i] >= 0 ? 1 : 0;
        }
        // The last player counts what reaches him of the others.
        CostPlayer& watcher = *crowd.back();
        const std::vector<int32_t> senders(persons.begin(), persons.end() - 1);
        const auto start = CostClock::now();
        auto next = start;
        auto lastRelayed = start;
        bool stopped = false;
        // Until the watcher has had a second with nothing of theirs after
        // the crowd stopped: everything relayed has reached him by then.
        for (int frame = 0; !scene.stop && (secondsSince(start) < 10.0 || secondsSince(lastRelayed) < 1.0);) {
            const double since = secondsSince(start);
            if (!stopped && !held && since >= 2.0) {
                kill(scene.serverPid, SIGSTOP);
                held = stopped = true;
            }
            if (stopped && since >= 7.0) {
                kill(scene.serverPid, SIGCONT);
                stopped = false;
            }
            // The crowd sends for ten seconds, then waits for the rest.
            if (since < 10.0 && CostClock::now() >= next) {
                for (size_t i = 0; i + 1 < crowd.size(); ++i) {
                    if (persons[i] < 0 || !crowd[i]->ready())
                        continue;
                    const std::string requests = sayTextRequests(60, random);
                    crowd[i]->peer().sendPayload(TestSupport::controlsPayload(persons[i], requests, at));
                    sentBytes += requests.size();
                }
                ++frame;
                next += std::chrono::microseconds(33333);
            }
            // Each serves its connection as our client does, every frame.
            for (size_t i = 0; i + 1 < crowd.size(); ++i) {
                while (crowd[i]->peer().poll().kind == CostEvent::RECEIVED) {
                }
            }
            for (CostEvent event = watcher.peer().poll(); event.kind == CostEvent::RECEIVED;
                 event = watcher.peer().poll()) {
                const size_t bytes = typeOf(event) == 2 ? relayedRequestBytes(event.payload, senders) : 0;
                relayed += bytes;
                if (bytes > 0)
                    lastRelayed = CostClock::now();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (stopped)
            kill(scene.serverPid, SIGCONT);
        for (const auto& player : crowd)
            rejoins += player->joins - 1;
    };
    const CostFigures figures = runCostAttack(attack, 16.0, false, COST_LOBBY_WORD, HELD_SERVER_WAIT_MS);
    ASSERT_TRUE(figures.joined) << figures.log.substr(0, 8000);
    figures.print("a crowd while the server is held");
    std::printf("[ figures ] %d spawned, %d rejoins; %zu request bytes sent, %zu relayed to one of them\n",
                spawned.load(), rejoins.load(), sentBytes.load(), relayed.load());
    EXPECT_TRUE(held.load());
    EXPECT_EQ(spawned.load(), players);
    EXPECT_EQ(rejoins.load(), 0);
    EXPECT_TRUE(figures.bystanderStays);
    EXPECT_GT(sentBytes.load(), size_t(players - 1) * 60 * 250);
    // All but a frame or two now and then, which one receiver misses with or
    // without a hold (refusals would show in thousands, and in the log).
    EXPECT_LE(relayed.load(), sentBytes.load());
    EXPECT_GE(relayed.load() * 1000, sentBytes.load() * 999);
    for (const char* refusal : {"refused", "Refused", "suppressed", "disconnecting", "dropped"}) {
        const size_t at = reportWith(figures.log, refusal);
        EXPECT_EQ(at, std::string::npos) << lineAround(figures.log, at);
    }
}


namespace {

// Players in one spot, eight to a loopback address of their own (the most
// one address may hold): each joins, spawns where given and then sends our
// client's busiest frame, controls with 60 bytes of requests, whenever told.
// What reaches a player after his soldier is his is let go unread, so that
// the test's own process keeps up with the crowd.
class SpotCrowd {
public:
    SpotCrowd(uint16_t port, int firstAddress, int players, const float spot[3])
        : firstAddress(firstAddress), players(players) {
        std::memcpy(at, spot, sizeof(at));
        enet_address_set_host(&server, "127.0.0.1");
        server.port = port;
        for (int a = 0; a * PER_ADDRESS < players; ++a) {
            ENetAddress bound{};
            const std::string source = "127.0.2." + std::to_string(firstAddress + a + 1);
            enet_address_set_host(&bound, source.c_str());
            if (ENetHost* host = enet_host_create(&bound, PER_ADDRESS, 1, 0, 0))
                hosts.push_back(host);
        }
        members.reserve(size_t(players));
    }
    ~SpotCrowd() {
        for (ENetHost* host : hosts) {
            for (size_t i = 0; i < host->peerCount; ++i)
                enet_peer_disconnect_now(&host->peers[i], 0);
            enet_host_destroy(host);
        }
    }
    SpotCrowd(const SpotCrowd&) = delete;
    SpotCrowd& operator=(const SpotCrowd&) = delete;

    // Connects the next player, eight to an address.
    void connectNext() {
        const int next = int(members.size());
        const size_t host = size_t(next / PER_ADDRESS);
        if (next >= players || host >= hosts.size())
            return;
        ENetPeer* peer = enet_host_connect(hosts[host], &server, 1, 0);
        if (!peer)
            return;
        members.push_back(Member{peer, "CROWD" + std::to_string(firstAddress * PER_ADDRESS + next)});
        peer->data = reinterpret_cast<void*>(members.size());
    }
    // Takes in what came: a welcome is answered with the authentication, the
    // resource setup with the join and the spawn, and the streams are read
    // until they name the player's soldier.
    void service() {
        for (ENetHost* host : hosts) {
            ENetEvent event;
            while (enet_host_service(host, &event, 0) > 0) {
                const size_t index = reinterpret_cast<size_t>(event.peer->data);
                Member* member = index > 0 && index <= members.size() ? &members[index - 1] : nullptr;
                if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                    ++dropped;
                    if (member)
                        member->gone = true;
                }
                if (event.type != ENET_EVENT_TYPE_RECEIVE)
                    continue;
                if (member && member->person < 0)
                    take(*member, std::string(reinterpret_cast<const char*>(event.packet->data),
                                              event.packet->dataLength));
                enet_packet_destroy(event.packet);
            }
            enet_host_flush(host);
        }
    }
    // One frame of controls from every player whose soldier is his.
    void sendFrame(std::mt19937& random) {
        for (Member& member : members) {
            if (member.person >= 0 && !member.gone) {
                send(member.peer, TestSupport::controlsPayload(member.person, sayTextRequests(60, random), at));
                ++sent;
            }
        }
        for (ENetHost* host : hosts)
            enet_host_flush(host);
    }
    int size() const { return int(members.size()); }
    void appendPersons(std::vector<int32_t>& persons) const {
        for (const Member& member : members)
            persons.push_back(member.person);
    }
    int spawned = 0;
    int dropped = 0;
    int sent = 0;

private:
    static constexpr int PER_ADDRESS = 8;
    struct Member {
        ENetPeer* peer;
        std::string name;
        int32_t machine = -1;
        int32_t person = -1;
        bool gone = false;
    };
    void take(Member& member, const std::string& envelope) {
        const std::string payload = TestSupport::NetProbe::inflate(envelope);
        int32_t type = -1;
        if (payload.size() >= 8)
            std::memcpy(&type, payload.data(), 4);
        if (type == 5) {
            std::memcpy(&member.machine, payload.data() + 4, 4);
            ++member.machine;
            send(member.peer, TestSupport::authenticationPayload(member.machine, member.name));
        } else if (type == 7) {
            send(member.peer, TestSupport::joinInput(member.machine, member.name, 118, {}));
            send(member.peer, respawnAtInput(member.machine, at));
        } else if (type == 3) {
            TestSupport::NetProbe::Event event;
            event.kind = TestSupport::NetProbe::Event::RECEIVED;
            event.payload = payload;
            member.person = TestSupport::spawnedPerson(event, member.machine);
            spawned += member.person >= 0 ? 1 : 0;
        }
    }
    static void send(ENetPeer* peer, const std::string& payload) {
        const std::string envelope = TestSupport::NetProbe::envelope(payload);
        ENetPacket* packet = enet_packet_create(envelope.data(), envelope.size(), ENET_PACKET_FLAG_RELIABLE);
        if (enet_peer_send(peer, 0, packet) != 0)
            enet_packet_destroy(packet);
    }

    ENetAddress server{};
    const int firstAddress;
    const int players;
    float at[3] = {0.0f, 0.0f, 0.0f};
    std::vector<ENetHost*> hosts;
    std::vector<Member> members;
};

// What the crowd did, and what reached the two players beside the bystander
// once the whole crowd had spawned.
struct SpotFigures {
    std::atomic<int> spawned{0};
    std::atomic<int> dropped{0};
    std::atomic<int> sent{0};
    double seconds = 0.0;
    double processorShare = 0.0;
    uint64_t drops = 0;
    // The busy neighbour's request bytes: sent, given back in her own states
    // as applied, and sent and reaching the quiet one once all had spawned.
    size_t busySent = 0;
    size_t busySentMeasured = 0;
    size_t busyApplied = 0;
    size_t busyReached = 0;
    int busyEchoed = 0;
    int busyFrames = 0;
    double busySlowest = 0.0;
    double busySlowestMeasured = 0.0;
    // Of the crowd, the players whose frames reached the quiet one, and the
    // most characters one of his states held.
    size_t crowdReached = 0;
    int32_t mostHeld = 0;
};

// The request bytes of the person's own entry in a peer state; -1 when the
// state does not hold him.
int32_t requestBytesOf(const std::string& state, int32_t person) {
    int32_t bytes = -1;
    visitSoldiers(state, [&](int32_t id, int32_t, int32_t length) {
        if (id == person)
            bytes = length;
        return id != person;
    });
    return bytes;
}

// A crowd of that many in one spot around the bystander, on two threads,
// while the busy neighbour sends and the quiet one counts what reaches him.
void runSpotCrowd(CostScene& scene, int players, SpotFigures& spot) {
    float at[3] = {0.0f, 0.0f, 0.0f};
    CostPlayer busy(scene.port, "CAROL", "127.0.0.2", false);
    CostPlayer quiet(scene.port, "DAVE", "127.0.0.2", false);
    if (!waitForBystander(scene, at) || !busy.ready() || !quiet.ready())
        return;
    const int32_t busyPerson = spawnAt(busy, at);
    const int32_t quietPerson = spawnAt(quiet, at);
    if (busyPerson < 0 || quietPerson < 0)
        return;
    std::atomic<int> halvesSpawned[2] = {{0}, {0}};
    std::mutex crowdMutex;
    std::vector<int32_t> crowdPersons;
    std::vector<std::thread> halves;
    for (int half = 0; half < 2; ++half) {
        halves.emplace_back([&, half] {
            // Thirteen addresses to a half.
            SpotCrowd crowd(scene.port, half * 13, players / 2, at);
            std::mt19937 random(uint32_t(37 + half));
            auto next = CostClock::now();
            auto nextJoin = next;
            while (!scene.stop) {
                // Twenty a second of each half join, as players do.
                if (CostClock::now() >= nextJoin) {
                    crowd.connectNext();
                    nextJoin += std::chrono::milliseconds(50);
                }
                crowd.service();
                if (CostClock::now() >= next) {
                    crowd.sendFrame(random);
                    next += std::chrono::microseconds(33333);
                }
                halvesSpawned[half] = crowd.spawned;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            spot.dropped += crowd.dropped;
            spot.sent += crowd.sent;
            std::lock_guard<std::mutex> lock(crowdMutex);
            crowd.appendPersons(crowdPersons);
        });
    }
    std::mt19937 random(31);
    ControlsEchoes echoes;
    std::map<int32_t, size_t> reached;
    bool measuring = false;
    double processorBefore = 0.0;
    uint64_t dropsBefore = 0;
    CostClock::time_point measured;
    auto next = CostClock::now();
    for (int frame = 0; !scene.stop;) {
        if (!measuring && halvesSpawned[0] + halvesSpawned[1] == players) {
            measuring = true;
            measured = CostClock::now();
            processorBefore = TestSupport::processorSeconds(scene.serverPid);
            dropsBefore = TestSupport::udpDrops(scene.port);
        }
        if (CostClock::now() >= next) {
            const uint8_t sequence = uint8_t(frame % 256);
            const std::string requests = sayTextRequests(60, random);
            std::string controls = TestSupport::controlsPayload(busyPerson, requests, at);
            // After the type, the count and the soldier's reference.
            controls[12] = char(sequence);
            echoes.sent(sequence, CostClock::now());
            busy.peer().sendPayload(controls);
            spot.busySent += requests.size();
            spot.busySentMeasured += measuring ? requests.size() : 0;
            quiet.peer().sendPayload(costControls(quietPerson, sequence));
            ++frame;
            next += std::chrono::microseconds(33333);
        }
        for (CostEvent event = busy.peer().poll(); event.kind == CostEvent::RECEIVED; event = busy.peer().poll()) {
            if (typeOf(event) != 2)
                continue;
            const int32_t echoed = echoedSequence(event.payload, busyPerson);
            const double late = echoed >= 0 ? echoes.echoed(uint8_t(echoed), CostClock::now()) : -1.0;
            if (late >= 0.0) {
                ++spot.busyEchoed;
                spot.busySlowest = std::max(spot.busySlowest, late);
                if (measuring) spot.busySlowestMeasured = std::max(spot.busySlowestMeasured, late);
            }
            spot.busyApplied += size_t(std::max(requestBytesOf(event.payload, busyPerson), 0));
        }
        for (CostEvent event = quiet.peer().poll(); event.kind == CostEvent::RECEIVED; event = quiet.peer().poll()) {
            if (typeOf(event) != 2 || !measuring || event.payload.size() < 8)
                continue;
            int32_t held = 0;
            std::memcpy(&held, event.payload.data() + 4, 4);
            spot.mostHeld = std::max(spot.mostHeld, held);
            visitSoldiers(event.payload, [&](int32_t id, int32_t, int32_t length) {
                reached[id] += size_t(length);
                return true;
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    spot.spawned = halvesSpawned[0] + halvesSpawned[1];
    if (measuring) {
        spot.seconds = secondsSince(measured);
        spot.processorShare = (TestSupport::processorSeconds(scene.serverPid) - processorBefore) / spot.seconds;
        spot.drops = TestSupport::udpDrops(scene.port) - dropsBefore;
    }
    for (std::thread& half : halves)
        half.join();
    spot.busyReached = reached[busyPerson];
    for (int32_t person : crowdPersons)
        spot.crowdReached += reached.count(person) && reached[person] > 0 ? 1 : 0;
}

}  // namespace

namespace {

// The status answers' values of the field ("characters", "people"), in
// their order.
std::vector<int> statusCounts(const std::string& log, const std::string& field) {
    const std::string prefix = "console: * " + field + "=";
    std::vector<int> counts;
    for (const std::string& line : TestSupport::linesStartingWith(log, prefix))
        counts.push_back(std::atoi(line.c_str() + prefix.size()));
    return counts;
}

int mostOf(const std::vector<int>& counts) { return counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end()); }

std::string countsText(const std::vector<int>& counts) {
    std::string text;
    for (int count : counts)
        text += (text.empty() ? "" : " ") + std::to_string(count);
    return text;
}

// One player's side change and respawn: the change kills his soldier, the
// respawn makes a new one in the other faction.
std::string flipAndRespawn(int32_t machine, int32_t faction) {
    return TestSupport::playerRecordEvent(machine, faction) + '\1' + int32Bytes(machine);
}

// Takes in what came to each joined player of the crowd, without waiting.
void serveAll(std::vector<std::unique_ptr<CostPlayer>>& crowd) {
    for (auto& player : crowd) {
        if (player->machineId() <= 0)
            continue;
        while (player->peer().poll().kind == CostEvent::RECEIVED) {
        }
    }
}

}  // namespace

// A hundred and twenty-eight joined players, eight behind each of sixteen
// addresses, each spend their bursts of side changes and respawns at once,
// then change sides and respawn every 2.1 s: within every rate of their own,
// each change leaves a body and each respawn makes a soldier. Beside one
// soldier a player, the battle holds its own (its AI, up to the factions'
// capacity, 45 on this map, and their bodies) and the bodies the players
// left, up to their limit.
TEST(HostileCost, ACrowdChangingSidesAndRespawningPilesUpNoSoldiers) {
    const int addresses = 16;
    std::atomic<int> joined{0};
    std::atomic<int> flips{0};
    auto attack = [&](CostScene& scene) {
        // The eight players of each address on a thread of their own.
        std::vector<std::thread> households;
        for (int a = 0; a < addresses; ++a) {
            households.emplace_back([&, a] {
                // The households come one after another, a quarter second
                // apart: the crowd's own joins are not what is measured.
                std::this_thread::sleep_for(std::chrono::milliseconds(250 * a));
                const std::string source = "127.0.3." + std::to_string(a + 1);
                std::vector<std::unique_ptr<CostPlayer>> crowd;
                for (int i = 0; i < 8; ++i)
                    crowd.push_back(std::make_unique<CostPlayer>(
                        scene.port, "FLIP" + std::to_string(a) + "X" + std::to_string(i), source.c_str()));
                std::vector<CostClock::time_point> next(crowd.size());
                std::vector<int> flipped(crowd.size(), 0);
                for (size_t i = 0; i < crowd.size() && !scene.stop; ++i) {
                    joined += crowd[i]->ready() ? 1 : 0;
                    next[i] = CostClock::now();
                    serveAll(crowd);
                }
                while (!scene.stop) {
                    for (size_t i = 0; i < crowd.size() && !scene.stop; ++i) {
                        CostPlayer& player = *crowd[i];
                        if (CostClock::now() < next[i] || !player.ready())
                            continue;
                        // His bursts at once, then one of each every 2.1 s.
                        const int count = flipped[i] == 0 ? 4 : 1;
                        std::string events;
                        for (int n = 0; n < count; ++n, ++flipped[i])
                            events += flipAndRespawn(player.machineId(), (flipped[i] + 1) % 2);
                        std::string payload = int32Bytes(4);
                        TestSupport::appendString(payload, events);
                        player.peer().sendPayload(payload);
                        flips += count;
                        next[i] = CostClock::now() + std::chrono::milliseconds(2100);
                    }
                    serveAll(crowd);
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            });
        }
        for (std::thread& household : households)
            household.join();
    };
    const CostFigures figures = runCostAttack(attack, 20.0);
    ASSERT_TRUE(figures.joined) << figures.log.substr(0, 8000);
    figures.print("a crowd changing sides and respawning");
    const std::vector<int> characters = statusCounts(figures.log, "characters");
    const std::vector<int> people = statusCounts(figures.log, "people");
    std::printf("[ figures ] %d joined, %d side changes with respawns; at most %d soldiers, %d persons\n"
                "[ figures ] soldiers: %s\n[ figures ] persons: %s\n",
                joined.load(), flips.load(), mostCharacters(figures.log), mostOf(people),
                countsText(characters).c_str(), countsText(people).c_str());
    figures.expectSound();
    EXPECT_EQ(joined.load(), addresses * 8);
    EXPECT_LE(figures.slowestControls, 1.0);
    const int players = joined.load() + 1;
    EXPECT_LE(mostCharacters(figures.log), players + 100);
    EXPECT_LE(mostOf(people), players + 100);
}

namespace {

// Players from a new address each time (127.4.0.1 on), together about
// perSecond a second: each authenticates, joins without a soldier and
// leaves.
void newAddressChurn(CostScene& scene, int perSecond, std::atomic<int>& cycles) {
    const int threads = 32;
    std::vector<std::thread> churners;
    for (int t = 0; t < threads; ++t) {
        churners.emplace_back([&, t] {
            const auto period = std::chrono::microseconds(1000000 * threads / perSecond);
            auto next = CostClock::now();
            for (int n = t; !scene.stop; n += threads) {
                std::this_thread::sleep_until(next);
                next = std::max(next + period, CostClock::now() - period);
                const std::string source = "127.4." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1);
                const std::string name = "A" + std::to_string(n);
                TestSupport::NetProbe peer(source.c_str());
                const int32_t machine = TestSupport::authenticate(peer, scene.port, name);
                if (machine > 0) {
                    peer.sendPayload(TestSupport::joinInput(machine, name, 118, {}));
                    peer.next(nullptr, 5);
                    ++cycles;
                }
                peer.disconnect();
            }
        });
    }
    for (std::thread& churner : churners)
        churner.join();
}

}  // namespace

// More addresses than the server keeps records of join and leave, 300 a
// second; once they are past the records' limit (or after 16 s), thirty-two
// peers of four addresses not seen before reconnect under new names and
// respawn: the records of the newest addresses are kept, so that the
// churning peers' joins still keep to their addresses' rate.
TEST(HostileCost, NewAddressesPastTheRecordLimitLeaveTheChurnBounded) {
    const int past = int(Network::ActionRate::KEPT_ADDRESS_LIMIT) + 200;
    std::atomic<int> addresses{0};
    std::atomic<int> cycles{0};
    auto attack = [&](CostScene& scene) {
        std::thread fill([&] { newAddressChurn(scene, 300, addresses); });
        const auto start = CostClock::now();
        while (!scene.stop && addresses < past && secondsSince(start) < 16.0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        reconnectChurn(scene, cycles);
        fill.join();
    };
    const CostFigures figures = runCostAttack(attack, 32.0);
    ASSERT_TRUE(figures.joined) << figures.log.substr(0, 8000);
    figures.print("new addresses past the record limit");
    std::printf("[ figures ] %d addresses joined and left, %d reconnect cycles; at most %d soldiers\n",
                addresses.load(), cycles.load(), mostCharacters(figures.log));
    figures.expectSound();
    EXPECT_GE(cycles.load(), 32);
    EXPECT_LE(figures.slowestControls, 1.0);
    EXPECT_LE(mostCharacters(figures.log), 100);
}

namespace {

// A crowd of players on addresses of their own, eight each (what one
// address may hold), joined together: some threads join a share each.
std::vector<std::unique_ptr<CostPlayer>> joinedCrowd(uint16_t port, int players, const std::string& names) {
    static std::vector<std::string> sources;
    for (int a = int(sources.size()); a < (players + 7) / 8; ++a)
        sources.push_back("127.0.2." + std::to_string(a + 1));
    std::vector<std::unique_ptr<CostPlayer>> crowd;
    for (int i = 0; i < players; ++i)
        crowd.push_back(std::make_unique<CostPlayer>(port, names + std::to_string(i), sources[size_t(i / 8)].c_str(), false));
    std::vector<std::thread> joiners;
    const size_t share = 8;
    for (size_t first = 0; first < crowd.size(); first += share) {
        joiners.emplace_back([&crowd, first, share] {
            // Those joined read what comes while the next joins, as
            // connected clients do.
            for (size_t i = first; i < std::min(first + share, crowd.size()); ++i) {
                crowd[i]->ready();
                for (size_t joined = first; joined < i; ++joined)
                    crowd[joined]->poll(0);
            }
        });
    }
    for (std::thread& joiner : joiners)
        joiner.join();
    return crowd;
}

}  // namespace

// Two hundred joined players stand in one spot with the bystander, each
// sending what our client sends at its busiest: controls every 1/30 s with 60
// bytes of requests. Beside the bystander stand two legal players: a busy one
// who sends the same, and a quiet one who sends our client's controls without
// requests and counts what reaches him of the others, as the bystander's
// states would hold it. Each receiver gets the crowd's frames within his
// budget; the busy neighbour's controls are all applied; the server keeps up.
// The sanitized server of the tests runs some times slower than the release
// one and holds a third of the crowd.
TEST(HostileCost, TwoHundredPlayersInOneSpotKeepTheServerInsideItsStep) {
    const char* release = std::getenv("ZKT_SERVER_PROGRAM");
    const int players = release && *release ? 200 : 64;
    SpotFigures spot;
    const CostFigures figures =
        runCostAttack([&](CostScene& scene) { runSpotCrowd(scene, players, spot); }, 18.0, false, COST_LOBBY_WORD);
    ASSERT_TRUE(figures.joined) << figures.log.substr(0, 8000);
    figures.print("two hundred players in one spot");
    // What one receiver's share holds of what all of them send, each entry
    // whole: the crowd and the busy neighbour send, the bystander and the
    // quiet one receive too.
    using Network::PeerStateRelay;
    const double share =
        std::min(PeerStateRelay::BYTES_PER_SECOND, PeerStateRelay::TOTAL_BYTES_PER_SECOND / double(players + 3));
    const double fairShare = share / (double(players + 1) * (60.0 + 9.0) * 30.0);
    const double busyShare = double(spot.busyReached) / double(std::max<size_t>(spot.busySentMeasured, 1));
    std::printf("[ figures ] %d of %d spawned, %d dropped, %d controls messages sent; all spawned for %.1f s: CPU "
                "%.0f %% of a core, kernel drops %llu; the busy neighbour: %zu request bytes sent, %zu applied, %d "
                "controls echoed (slowest %.3f s), %.0f %% of hers reached the quiet one (a fair share %.0f %%); "
                "the frames of %zu of the crowd reached him, his states held at most %d characters\n",
                spot.spawned.load(), players, spot.dropped.load(), spot.sent.load(), spot.seconds,
                100.0 * spot.processorShare, static_cast<unsigned long long>(spot.drops), spot.busySent,
                spot.busyApplied, spot.busyEchoed, spot.busySlowest, 100.0 * busyShare, 100.0 * fairShare,
                spot.crowdReached, spot.mostHeld);
    figures.expectSound();
    EXPECT_LE(figures.slowestControls, 1.0);
    EXPECT_EQ(spot.spawned.load(), players);
    EXPECT_EQ(spot.dropped.load(), 0);
    EXPECT_GE(spot.seconds, 5.0);
    EXPECT_EQ(spot.drops, 0u);
    EXPECT_LT(spot.processorShare, 1.0);
    // Her controls are all applied: her own states give back every request
    // she sent, but for those still on their way at the end.
    EXPECT_LE(spot.busyApplied, spot.busySent);
    EXPECT_GE(spot.busyApplied + 30 * 60, spot.busySent);
    EXPECT_LE(spot.busySlowest, 1.0);
    for (const char* refusal : {"refused", "Refused", "disconnecting", "dropped"}) {
        const size_t at = reportWith(figures.log, refusal);
        EXPECT_EQ(at, std::string::npos) << lineAround(figures.log, at);
    }
}

// A hundred and twenty-eight joined players each go over their record
// changes' rate every second, and send two game inputs the server warns of:
// each one's report of his drops is his own line, and all their lines
// together keep to the log's limit for all peers.
TEST(HostileCost, ManyPlayersOverTheirRatesKeepTheLogSmall) {
    const int players = 128;
    std::atomic<int> messages{0};
    std::atomic<size_t> logBytes{0};
    std::atomic<size_t> logLines{0};
    std::atomic<double> overSeconds{0.0};
    auto attack = [&](CostScene& scene) {
        std::vector<std::unique_ptr<CostPlayer>> crowd = joinedCrowd(scene.port, players, "RATE");
        // What the joins wrote is not the rates' doing.
        const size_t logBefore = TestSupport::readFileText(scene.logPath).size();
        // Nor what the console answers the status asked every half second
        // (a line for each player).
        auto countPeersLines = [&](const std::string& log) {
            for (size_t begin = logBefore; begin < log.size();) {
                const size_t end = std::min(log.find('\n', begin), log.size());
                if (log.compare(begin, 8, "console:") != 0) {
                    logBytes += end + 1 - begin;
                    ++logLines;
                }
                begin = end + 1;
            }
        };
        const auto start = CostClock::now();
        auto next = start;
        while (!scene.stop) {
            if (CostClock::now() >= next) {
                for (auto& player : crowd) {
                    if (scene.stop || !player->ready())
                        continue;
                    std::string events;
                    for (int i = 0; i < 8; ++i)
                        events += TestSupport::playerRecordEvent(player->machineId(), i % 2);
                    std::string payload = int32Bytes(4);
                    TestSupport::appendString(payload, events);
                    player->peer().sendPayload(payload);
                    std::string invalid = int32Bytes(4);
                    TestSupport::appendString(invalid, std::string(1, '\x7F'));
                    player->peer().sendPayload(invalid);
                    player->peer().sendPayload(invalid);
                    ++messages;
                }
                next += std::chrono::seconds(1);
            }
            for (auto& player : crowd)
                if (player->ready())
                    player->poll(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        countPeersLines(TestSupport::readFileText(scene.logPath));
        overSeconds = secondsSince(start);
    };
    const CostFigures figures = runCostAttack(attack, 14.0);
    ASSERT_TRUE(figures.joined) << figures.log.substr(0, 8000);
    figures.print("many players over their rates");
    const double seconds = std::max(overSeconds.load(), 0.001);
    const double logKBPerSecond = double(logBytes.load()) / 1000.0 / seconds;
    const double linesPerSecond = double(logLines.load()) / seconds;
    std::printf("[ figures ] %d rounds of messages sent; log but the console's %.1f KB/s, %.0f lines a second, over "
                "%.1f s of them\n",
                messages.load(), logKBPerSecond, linesPerSecond, seconds);
    figures.expectSound();
    EXPECT_GE(messages.load(), players * 5);
    expectLogHolds(figures.log, "over its rate dropped");
    expectLogHolds(figures.log, "lines from all peers suppressed");
    EXPECT_LT(logKBPerSecond, 8.0);
    // The peers' lines and a report a second of what was suppressed.
    EXPECT_LE(linesPerSecond, double(Network::Host::ALL_PEERS_LINES_PER_SECOND) * 1.1);
}

namespace {

// The server the tests run is their own build's, sanitized, unless another
// is named.
bool sanitizedServer() {
#ifdef __SANITIZE_ADDRESS__
    const char* other = std::getenv("ZKT_SERVER_PROGRAM");
    return !(other && *other);
#else
    return false;
#endif
}

void appendBigEndian(std::string& out, uint32_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back(char((value >> shift) & 0xFF));
}

// A reliable message of that many bytes (one or none) on channel 0.
std::string tinyMessage(uint16_t sequence, bool empty) {
    std::string out = {char(ENET_PROTOCOL_COMMAND_SEND_RELIABLE | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE), '\0'};
    appendBigEndian(out, sequence, 2);
    appendBigEndian(out, empty ? 0 : 1, 2);
    return empty ? out : out + "x";
}

// A fragment of a reliable packet on channel 0, with one byte of it.
std::string fragmentCommand(uint16_t start, uint32_t number, uint32_t count, uint32_t totalLength) {
    std::string out = {char(ENET_PROTOCOL_COMMAND_SEND_FRAGMENT | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE), '\0'};
    appendBigEndian(out, uint16_t(start + number), 2);
    appendBigEndian(out, start, 2);
    appendBigEndian(out, 1, 2);
    appendBigEndian(out, count, 4);
    appendBigEndian(out, number, 4);
    appendBigEndian(out, totalLength, 4);
    appendBigEndian(out, number, 4);
    return out + "f";
}

// Sends some 28,000 tiny messages of the stranger's out of order (its
// first sequence never sent), 500 to a datagram of some 3.5 KB: ENet keeps
// that many in order for a channel at most.
void queueOutOfOrder(TestSupport::NetProbe& stranger, bool empty) {
    const uint16_t lost = uint16_t(stranger.lastReliableSequence() + 1);
    for (int datagram = 0; datagram < 56; ++datagram) {
        std::string commands;
        for (int i = 0; i < 500; ++i)
            commands += tinyMessage(uint16_t(lost + 1 + datagram * 500 + i), empty);
        stranger.sendCommands(commands);
        stranger.poll();
    }
}

// Sends from a thread of its own until told to stop, catching up after a
// stall of the sender: the datagram of that number, that many a second.
void sendEvery(const std::atomic<bool>& stop, double perSecond, const std::function<void(long)>& send) {
    const auto start = CostClock::now();
    long sent = 0;
    while (!stop) {
        for (const long due = long(secondsSince(start) * perSecond); sent < due; ++sent)
            send(sent);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

// One stranger that never authenticates has some 28,000 empty messages
// wait out of order, then sends 60 datagrams a second of 160 fragment
// commands each (some 245 KB/s) of packets past them. Another has as many
// wait, fills what it may have waiting with a packet's first fragment and
// sends 2,000 datagrams a second of one fragment start.
TEST(HostileCost, StrangersCommandsOutOfOrderCostTheServerLittle) {
    std::atomic<long> fragments{0};
    std::atomic<long> starts{0};
    auto attack = [&](CostScene& scene) {
        TestSupport::NetProbe queued("127.0.0.2");
        TestSupport::NetProbe bounded("127.0.0.3");
        if (!queued.connect(scene.port, nullptr, 2000) || !bounded.connect(scene.port, nullptr, 2000))
            return;
        queueOutOfOrder(queued, true);
        queueOutOfOrder(bounded, true);
        const uint16_t next = uint16_t(bounded.lastReliableSequence() + 1);
        bounded.sendCommands(fragmentCommand(next, 0, 2, uint32_t(Network::Server::UNAUTHENTICATED_WAITING_BYTES - 64)));
        std::thread second([&] {
            sendEvery(scene.stop, 2000.0, [&](long i) {
                bounded.sendCommands(fragmentCommand(uint16_t(next + 2 + i % 8), 0, 2, 4096));
                ++starts;
            });
        });
        // The packets' first sequences past the messages', within the
        // sequences ENet keeps.
        const uint16_t past = uint16_t(queued.lastReliableSequence() + 1 + 56 * 500 + 1);
        sendEvery(scene.stop, 60.0, [&](long i) {
            std::string commands;
            for (uint32_t k = 0; k < 160; ++k)
                commands += fragmentCommand(uint16_t(past + (i * 80 + k / 2) % 600), k % 2, 2, 2);
            queued.sendCommands(commands);
            fragments += 160;
            queued.poll();
        });
        second.join();
    };
    const CostFigures figures = runCostAttack(attack, 8.0);
    ASSERT_TRUE(figures.joined) << figures.log.substr(0, 8000);
    figures.print("strangers' commands out of order");
    std::printf("[ figures ] %ld fragment commands, %ld fragment starts at the bound\n", fragments.load(),
                starts.load());
    figures.expectSound();
    EXPECT_GE(starts.load(), 8000);
    EXPECT_GE(fragments.load(), 40000);
    EXPECT_GE(figures.controlsEchoed, 100);
    EXPECT_LE(figures.slowestControls, 1.0);
    // Before, 55-99 % of a core and 22 % for the second stranger alone; a
    // sanitized server takes some times what a release one does.
    EXPECT_LT(figures.processorShare, sanitizedServer() ? 0.3 : 0.1);
}

// Thirty-two strangers on four addresses each have some 28,000 messages of
// one byte (half of them: of none) wait out of order, hold them, and leave.
TEST(HostileCost, StrangersCommandsOutOfOrderHoldLittleMemory) {
    std::atomic<int> queuedBy{0};
    size_t heldBytes = 0;
    auto attack = [&](CostScene& scene) {
        const char* sources[4] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
        std::vector<std::unique_ptr<TestSupport::NetProbe>> strangers;
        for (int i = 0; i < 32 && !scene.stop; ++i) {
            strangers.push_back(std::make_unique<TestSupport::NetProbe>(sources[i % 4]));
            if (strangers.back()->connect(scene.port, nullptr, 2000)) {
                queueOutOfOrder(*strangers.back(), i % 2 == 1);
                ++queuedBy;
            }
        }
        const auto start = CostClock::now();
        while (!scene.stop && secondsSince(start) < 3.0) {
            for (auto& stranger : strangers)
                stranger->poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        heldBytes = TestSupport::residentBytes(scene.serverPid);
        for (auto& stranger : strangers)
            stranger->disconnect();
    };
    const CostFigures figures = runCostAttack(attack, 9.0);
    ASSERT_TRUE(figures.joined) << figures.log.substr(0, 8000);
    figures.print("strangers' commands out of order held");
    const double mebibyte = 1024.0 * 1024.0;
    std::printf("[ figures ] %d strangers queued; RSS %.1f MB held, %.1f MB after they left (from %.1f MB)\n",
                queuedBy.load(), double(heldBytes) / mebibyte, double(figures.endBytes) / mebibyte,
                double(figures.startBytes) / mebibyte);
    figures.expectSound();
    EXPECT_EQ(queuedBy.load(), 32);
    EXPECT_LE(figures.slowestControls, 1.0);
    EXPECT_LT(figures.growthMB(), 20.0);
    ASSERT_GT(figures.endBytes, 0u);
    EXPECT_LT(double(figures.endBytes > figures.startBytes ? figures.endBytes - figures.startBytes : 0) / mebibyte,
              10.0);
}

namespace {

// Message 4 declaring 4,096 bytes (one string of filler codes), its head
// plain and the rest behind 344 empty deflate blocks that each bring their
// own code tables:
// within zlib's bound for its length, and within every allowance a sender
// has at four a second, but some forty times the work of its plain stream.
std::string paddedSmallGameInput() {
    std::string payload = int32Bytes(4);
    TestSupport::appendString(payload, std::string(4096 - 8, '\xFF'));
    return TestSupport::NetProbe::paddedEnvelope(payload, 344, 64, true);
}

}  // namespace

// Sixty-four joined players on eight addresses each send four such game
// inputs a second: each would cost the server more to inflate than its
// bytes say, and none passes its sender's allowances. Its stream holds more
// blocks than its length may: it is refused unread.
TEST(HostileCost, ManyPlayersCostlyToInflateMessagesDelayNoOneElse) {
    std::atomic<int> sent{0};
    const CostFigures figures = runCostAttack(
        everyPlayerSends(64, "DENSE", paddedSmallGameInput(), std::chrono::microseconds(250000), sent), 12.0);
    ASSERT_TRUE(figures.joined) << figures.log.substr(0, 8000);
    figures.print("many players' costly messages");
    std::printf("[ figures ] %d padded game inputs sent\n", sent.load());
    figures.expectSound();
    EXPECT_GE(sent.load(), 64);
    EXPECT_LE(figures.slowestControls, 1.0);
    expectLogHolds(figures.log, "WARNING, malformed packet from peer index");
}
