#include "app/Application.h"
#include "app/ClientSettings.h"
#include "app/Networking.h"
#include "app/ServerSettings.h"
#include "app/UserInitData.h"
#include "bench/support/CheckRun.h"
#include "bench/support/DemoBattle.h"
#include "definitions/ContentTables.h"
#include "game/Game.h"
#include "network/GameInput.h"
#include "network/Host.h"
#include "network/Server.h"

#include <benchmark/benchmark.h>

#include <enet/enet.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t STEPS_PER_SECOND = 60;
constexpr int32_t WARM_UP_STEPS = 60 * STEPS_PER_SECOND;
constexpr int32_t MEASURED_SECONDS = 30;
// Each client loads the map before it connects.
constexpr int32_t JOIN_SECONDS_LIMIT = 240;

// The processor time of the calling thread: in all, and the kernel's part
// of it (its datagrams, its sleeps), which the system counts more coarsely.
struct ThreadTimes {
    double total = 0.0;
    double system = 0.0;
};

ThreadTimes threadTimes() {
    ThreadTimes times;
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    times.total = double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    times.system = double(usage.ru_stime.tv_sec) + 1e-6 * double(usage.ru_stime.tv_usec);
    return times;
}

// A game client of the project's own client side: its game loads the map,
// joins over the loopback and is stepped as its frame loop steps it. Its
// player never asks for a soldier, as one that stays on the spawn screen:
// the join leaves out the respawn request that the client's own join sends,
// so that the battle stays as it was and the players cost only what their
// connections cost.
struct IdlePlayer {
    IdlePlayer(Application& app, uint16_t port, int32_t number) : game(&app) {
        game.setMapResourceLocation(BenchSupport::BATTLE_MAP);
        game.preInit();
        app.prepareModeChange(&game, nullptr);
        settings.server_address = "127.0.0.1";
        settings.server_port = port;
        settings.user.name = "IDLE" + std::to_string(number);
        game.startClient(settings, false, false);
        // Nothing is recorded for the server until the join below.
        if (GameInput* input = game.getGameInput())
            input->setRecording(false);
    }
    ~IdlePlayer() {
        game.stopOnline(false);
        game.uninit();
    }
    void step() {
        tickTimer -= Application::STEP_LENGTH;
        if (tickTimer <= 0.0f) {
            game.preTick();
            game.tick(Application::TICK_LENGTH);
            tickTimer = Application::TICK_LENGTH;
            join();
        }
        game.update(Application::STEP_LENGTH);
    }
    // Once the resource setup is taken: the join and the requests the
    // client's own join sends, without the respawn; sent with the next
    // frame state.
    void join() {
        Network::Host* host = game.getNetworkHost();
        GameInput* input = game.getGameInput();
        if (joined || !host || !input || host->getMachineId() < 0)
            return;
        const int32_t machineId = host->getMachineId();
        input->setRecording(true);
        input->join(machineId, settings.user, ContentTables::getGameVersion(), false);
        input->requestUserStats(machineId, true, false);
        input->requestServerSettings(machineId, false);
        joined = true;
    }

    Game game;
    ClientSettings settings;
    float tickTimer = 0.0f;
    bool joined = false;
};

// A clients' process sleeps to its next 1/60 s step; one that falls behind
// steps on at once rather than in a burst.
void sleepToNextStep(Clock::time_point& deadline) {
    deadline += std::chrono::microseconds(16667);
    if (deadline < Clock::now())
        deadline = Clock::now();
    std::this_thread::sleep_until(deadline);
}

// The clients' process: waits for the server's port, then loads and steps
// its players in real time until the server's process ends it.
[[noreturn]] void runClients(int portPipe, int32_t count) {
    uint16_t port = 0;
    if (read(portPipe, &port, sizeof(port)) != ssize_t(sizeof(port)) || port == 0)
        _exit(1);
    close(portPipe);
    enet_initialize();
    // The players share the engine and the application of a game they never
    // step.
    BenchSupport::DemoBattle host("IdleClientsBench.clients.log", BenchSupport::CROSSING_MAP);
    std::vector<std::unique_ptr<IdlePlayer>> players;
    Clock::time_point deadline = Clock::now();
    for (;;) {
        if (int32_t(players.size()) < count)
            players.push_back(std::make_unique<IdlePlayer>(host.application(), port, int32_t(players.size())));
        for (const std::unique_ptr<IdlePlayer>& player : players)
            player->step();
        sleepToNextStep(deadline);
    }
}

// What the server's ENet host carried per client and second while it was
// measured: its game packets (reliable commands of channel 0, fragments
// counted) and their envelope bytes, both ways.
struct Traffic {
    double packetsOut = 0.0;
    double bytesOut = 0.0;
    double packetsIn = 0.0;
    double bytesIn = 0.0;
};

// Counts a host's game packets from its connected peers' channel 0 sequence
// numbers, and averages the traffic rates it keeps of each peer, sampled
// once a second.
class TrafficCounter {
public:
    explicit TrafficCounter(const Network::Host& host) : host(host) { sample(false); }
    void sample(bool count = true) {
        const ENetHost* enet = host.getEnetHost();
        last.resize(enet->peerCount);
        for (size_t i = 0; i < enet->peerCount; ++i) {
            const ENetPeer& peer = enet->peers[i];
            if (peer.state != ENET_PEER_STATE_CONNECTED || peer.channelCount == 0)
                continue;
            const uint16_t out = peer.channels[0].outgoingReliableSequenceNumber;
            const uint16_t in = peer.channels[0].incomingReliableSequenceNumber;
            if (count) {
                packetsOut += uint16_t(out - last[i].first);
                packetsIn += uint16_t(in - last[i].second);
            }
            last[i] = {out, in};
        }
        if (!count)
            return;
        for (const Network::PeerTraffic& record : host.getTraffic()) {
            rateOut += record.rateOut;
            rateIn += record.rateIn;
        }
        ++steps;
    }
    Traffic perClient(double wallSeconds, int32_t clients) const {
        Traffic traffic;
        const double share = 1.0 / double(std::max(clients, 1));
        traffic.packetsOut = double(packetsOut) / wallSeconds * share;
        traffic.packetsIn = double(packetsIn) / wallSeconds * share;
        traffic.bytesOut = steps > 0 ? rateOut / double(steps) * share : 0.0;
        traffic.bytesIn = steps > 0 ? rateIn / double(steps) * share : 0.0;
        return traffic;
    }

private:
    const Network::Host& host;
    std::vector<std::pair<uint16_t, uint16_t>> last;
    uint64_t packetsOut = 0;
    uint64_t packetsIn = 0;
    double rateOut = 0.0;
    double rateIn = 0.0;
    int64_t steps = 0;
};

// Spreads a rate of packets over the 1/60 s steps.
struct PacketPace {
    double perStep = 0.0;
    double due = 0.0;
    int32_t take() {
        due += perStep;
        const int32_t count = int32_t(due);
        due -= double(count);
        return count;
    }
};

// A packet of the traffic's mean size, reliable on channel 0 as the game's.
void sendMeanPacket(ENetPeer* peer, double packets, double bytes) {
    const size_t size = packets > 0.0 ? size_t(std::max(1.0, bytes / packets + 0.5)) : 1;
    static const std::vector<uint8_t> filler(1 << 16, 0x5a);
    ENetPacket* packet = enet_packet_create(filler.data(), std::min(size, filler.size()), ENET_PACKET_FLAG_RELIABLE);
    if (packet && enet_peer_send(peer, 0, packet) != 0)
        enet_packet_destroy(packet);
}

// The game services its host on its 30 Hz tick and flushes what each
// 1/60 s step queued: so do the bare hosts.
void serviceOnTick(ENetHost* host, int64_t step) {
    if (step % 2 != 0)
        return;
    ENetEvent event;
    while (enet_host_service(host, &event, 0) > 0)
        if (event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
}

struct BareClientsOrder {
    uint16_t port = 0;
    int32_t count = 0;
    Traffic traffic;
};

// The bare clients' process: one ENet host per client, as each game client
// has, that connects and sends the game clients' packets at their rate.
[[noreturn]] void runBareClients(int orderPipe) {
    BareClientsOrder order;
    if (read(orderPipe, &order, sizeof(order)) != ssize_t(sizeof(order)) || order.port == 0)
        _exit(1);
    close(orderPipe);
    enet_initialize();
    std::vector<ENetHost*> hosts;
    std::vector<ENetPeer*> peers;
    std::vector<PacketPace> paces;
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = order.port;
    for (int32_t i = 0; i < order.count; ++i) {
        ENetHost* host = enet_host_create(nullptr, 1, 1, 0, 0);
        if (!host)
            _exit(1);
        host->mtu = enet_uint32(networkMtuLimit);
        hosts.push_back(host);
        peers.push_back(enet_host_connect(host, &address, 1, 0));
        paces.push_back({order.traffic.packetsIn / STEPS_PER_SECOND, double(i) / order.count});
    }
    Clock::time_point deadline = Clock::now();
    for (int64_t step = 0;; ++step) {
        for (size_t i = 0; i < hosts.size(); ++i) {
            serviceOnTick(hosts[i], step);
            if (peers[i] && peers[i]->state == ENET_PEER_STATE_CONNECTED)
                for (int32_t n = paces[i].take(); n > 0; --n)
                    sendMeanPacket(peers[i], order.traffic.packetsIn, order.traffic.bytesIn);
            enet_host_flush(hosts[i]);
        }
        sleepToNextStep(deadline);
    }
}

struct BareFigures {
    double cpuPercent = 0.0;
    double systemCpuPercent = 0.0;
    Traffic traffic;
    int32_t connected = 0;
};

// The bare ENet sender: a host like the server's, paced like the server's
// frame loop, that takes the same number of clients and each step services
// its host, sends every client its share of the measured game packets at
// their mean size and flushes; nothing else. Measured as the server is.
BareFigures runBareSender(int32_t clients, const Traffic& traffic) {
    BareFigures figures;
    int orderPipe[2] = {-1, -1};
    if (pipe(orderPipe) != 0)
        return figures;
    const pid_t process = fork();
    if (process == 0) {
        close(orderPipe[1]);
        runBareClients(orderPipe[0]);
    }
    close(orderPipe[0]);
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = 0;
    ENetHost* host = process > 0 ? enet_host_create(&address, size_t(clients) + 1, 1, 0, 0) : nullptr;
    BareClientsOrder order;
    if (host) {
        host->mtu = enet_uint32(networkMtuLimit);
        order.port = host->address.port;
        order.count = clients;
        order.traffic = traffic;
    }
    const bool ordered = host && write(orderPipe[1], &order, sizeof(order)) == ssize_t(sizeof(order));
    close(orderPipe[1]);
    std::vector<PacketPace> paces(host ? host->peerCount : 0);
    for (size_t i = 0; i < paces.size(); ++i)
        paces[i] = {traffic.packetsOut / STEPS_PER_SECOND, double(i) / double(paces.size())};
    Clock::time_point deadline = Clock::now();
    int64_t step = 0;
    const auto pacedStep = [&] {
        serviceOnTick(host, step++);
        for (size_t i = 0; i < host->peerCount; ++i)
            if (host->peers[i].state == ENET_PEER_STATE_CONNECTED)
                for (int32_t n = paces[i].take(); n > 0; --n)
                    sendMeanPacket(&host->peers[i], traffic.packetsOut, traffic.bytesOut);
        enet_host_flush(host);
        deadline += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(deadline);
    };
    const auto countConnected = [&] {
        return int32_t(std::count_if(host->peers, host->peers + host->peerCount,
                                     [](const ENetPeer& peer) { return peer.state == ENET_PEER_STATE_CONNECTED; }));
    };
    if (ordered) {
        for (int32_t i = 0; i < 30 * STEPS_PER_SECOND && countConnected() < clients; ++i)
            pacedStep();
        for (int64_t i = 0; i < BenchSupport::runLength(5 * STEPS_PER_SECOND, 2); ++i)
            pacedStep();
        const uint32_t sentBefore = host->totalSentData;
        const uint32_t receivedBefore = host->totalReceivedData;
        const ThreadTimes before = threadTimes();
        const Clock::time_point wallBefore = Clock::now();
        deadline = wallBefore;
        for (int64_t i = 0; i < BenchSupport::runLength(MEASURED_SECONDS * STEPS_PER_SECOND); ++i)
            pacedStep();
        const double wallSeconds = std::chrono::duration<double>(Clock::now() - wallBefore).count();
        const ThreadTimes after = threadTimes();
        figures.cpuPercent = 100.0 * (after.total - before.total) / wallSeconds;
        figures.systemCpuPercent = 100.0 * (after.system - before.system) / wallSeconds;
        figures.traffic.bytesOut = double(host->totalSentData - sentBefore) / wallSeconds / double(clients);
        figures.traffic.bytesIn = double(host->totalReceivedData - receivedBefore) / wallSeconds / double(clients);
        figures.connected = countConnected();
    }
    if (process > 0) {
        kill(process, SIGKILL);
        waitpid(process, nullptr, 0);
    }
    if (host)
        enet_host_destroy(host);
    return figures;
}

int32_t countSpawned(const Game& game) {
    int32_t spawned = 0;
    const std::vector<Character*>& soldiers = game.getUserCharacters();
    for (size_t machine = 1; machine < soldiers.size(); ++machine)
        spawned += soldiers[machine] ? 1 : 0;
    return spawned;
}

int32_t countJoined(const Game& game) {
    int32_t joined = 0;
    const std::vector<UserInitData>& users = game.getUserInitData();
    for (size_t machine = 1; machine < users.size(); ++machine)
        joined += users[machine].isActive() ? 1 : 0;
    return joined;
}

// What idle players cost the dedicated server: the battle on the large demo
// map at the map's 400 soldiers, nobody in full simulation, runs in real
// time with the network server started after a simulated minute; with
// clients, that many players of the project's own client side (in a process
// of their own) join over the loopback, take no soldier and do nothing; the
// battle is the same with and without them. Measured once all have
// joined, for 30 seconds: the processor time of the server's thread alone
// per wall second (cpu_percent, of one core), and what its ENet host put on
// the loopback per client and second (ENet's datagrams, its pings and
// acknowledgements included). Each iteration is one 1/60 s step, paced to
// real time as the server's frame loop runs it. With clients, the bare ENet
// sender then carries the same traffic to as many bare ENet clients
// (bare_cpu_percent, bare_sent_bytes_per_s_per_client), and cpu_ratio is the
// server's processor time over the sender's: what the game adds to its wire.
// Pin the run to spare cores.
void BM_IdleClients(benchmark::State& state) {
    const int32_t clients = int32_t(state.range(0));
    int portPipe[2] = {-1, -1};
    pid_t clientProcess = -1;
    if (clients > 0) {
        // Forked before this process builds its engine, so that the clients
        // build their own.
        if (pipe(portPipe) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        clientProcess = fork();
        if (clientProcess == 0) {
            close(portPipe[1]);
            runClients(portPipe[0], clients);
        }
        close(portPipe[0]);
        if (clientProcess < 0) {
            close(portPipe[1]);
            state.SkipWithError("no client process");
            return;
        }
    }
    const auto endClients = [&] {
        if (clientProcess > 0) {
            kill(clientProcess, SIGKILL);
            waitpid(clientProcess, nullptr, 0);
            clientProcess = -1;
        }
        if (portPipe[1] >= 0) {
            close(portPipe[1]);
            portPipe[1] = -1;
        }
    };

    enet_initialize();
    BenchSupport::DemoBattle battle("IdleClientsBench.log", BenchSupport::BATTLE_MAP);
    Game& game = battle.game();
    battle.startMatch(400);
    for (int64_t i = 0; i < BenchSupport::runLength(WARM_UP_STEPS, 2); ++i)
        battle.step();
    ServerSettings settings;
    settings.server_port = 0;
    settings.max_players = clients + 1;
    settings.max_peers_per_address = clients + 1;
    settings.register_in_serverlist = false;
    game.startServer(settings, true, true);
    auto* server = dynamic_cast<Network::Server*>(game.getNetworkHost());
    if (!server) {
        endClients();
        state.SkipWithError("the server did not start");
        return;
    }
    Clock::time_point deadline = Clock::now();
    const auto pacedStep = [&] {
        battle.step();
        deadline += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(deadline);
    };
    if (clients > 0) {
        const uint16_t port = uint16_t(server->getBoundPort());
        if (write(portPipe[1], &port, sizeof(port)) != ssize_t(sizeof(port))) {
            endClients();
            state.SkipWithError("the clients did not get the port");
            return;
        }
        for (int32_t i = 0; i < JOIN_SECONDS_LIMIT * STEPS_PER_SECOND && countJoined(game) < clients; ++i)
            pacedStep();
        // The join's snapshots and first updates settle.
        for (int64_t i = 0; i < BenchSupport::runLength(5 * STEPS_PER_SECOND, 2); ++i)
            pacedStep();
        if (countJoined(game) < clients) {
            endClients();
            state.SkipWithError("not every client joined");
            return;
        }
    }

    const uint32_t sentBefore = server->getEnetHost()->totalSentData;
    const uint32_t receivedBefore = server->getEnetHost()->totalReceivedData;
    TrafficCounter counter(*server);
    const ThreadTimes before = threadTimes();
    const Clock::time_point wallBefore = Clock::now();
    deadline = wallBefore;
    int32_t measuredSteps = 0;
    for (auto _ : state) {
        pacedStep();
        // Once a second: the packet counts wrap at 65,536 and the rates
        // change every two seconds.
        if (++measuredSteps % STEPS_PER_SECOND == 0)
            counter.sample();
    }
    const double wallSeconds = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    const ThreadTimes after = threadTimes();
    const double cpuSeconds = after.total - before.total;
    const double systemSeconds = after.system - before.system;
    const double sent = double(server->getEnetHost()->totalSentData - sentBefore);
    state.counters["cpu_percent"] = 100.0 * cpuSeconds / wallSeconds;
    state.counters["system_cpu_percent"] = 100.0 * systemSeconds / wallSeconds;
    const double received = double(server->getEnetHost()->totalReceivedData - receivedBefore);
    state.counters["sent_bytes_per_s_per_client"] = clients > 0 ? sent / wallSeconds / double(clients) : 0.0;
    state.counters["received_bytes_per_s_per_client"] = clients > 0 ? received / wallSeconds / double(clients) : 0.0;
    state.counters["joined"] = double(countJoined(game));
    state.counters["spawned"] = double(countSpawned(game));
    state.counters["connected"] = double(server->countConnectedPeers());
    state.counters["log_faults"] =
        double(battle.logProblems().checks + battle.logProblems().errors + battle.logProblems().halts);
    endClients();
    game.stopOnline(false);
    if (clients == 0)
        return;
    const Traffic traffic = counter.perClient(wallSeconds, clients);
    const BareFigures bare = runBareSender(clients, traffic);
    state.counters["game_packets_per_s_per_client"] = traffic.packetsOut;
    state.counters["bare_cpu_percent"] = bare.cpuPercent;
    state.counters["bare_sent_bytes_per_s_per_client"] = bare.traffic.bytesOut;
    state.counters["bare_received_bytes_per_s_per_client"] = bare.traffic.bytesIn;
    state.counters["bare_connected"] = double(bare.connected);
    state.counters["bare_system_cpu_percent"] = bare.systemCpuPercent;
    const double cpuPercent = 100.0 * cpuSeconds / wallSeconds;
    state.counters["cpu_ratio"] = bare.cpuPercent > 0.0 ? cpuPercent / bare.cpuPercent : 0.0;
    // Without the kernel's part, which the loopback makes noisy.
    const double bareUser = bare.cpuPercent - bare.systemCpuPercent;
    state.counters["user_cpu_ratio"] =
        bareUser > 0.0 ? (cpuPercent - 100.0 * systemSeconds / wallSeconds) / bareUser : 0.0;
}
BENCHMARK(BM_IdleClients)
    ->Arg(0)
    ->Arg(32)
    ->ArgNames({"clients"})
    ->Iterations(BenchSupport::runLength(MEASURED_SECONDS * STEPS_PER_SECOND))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
