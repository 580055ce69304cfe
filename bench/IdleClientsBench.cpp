#include "app/Application.h"
#include "app/ClientSettings.h"
#include "app/ServerSettings.h"
#include "app/UserInitData.h"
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
        deadline += std::chrono::microseconds(16667);
        // A process that falls behind steps on at once rather than in a burst.
        if (deadline < Clock::now())
            deadline = Clock::now();
        std::this_thread::sleep_until(deadline);
    }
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
// real time as the server's frame loop runs it. Pin the run to spare cores.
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
    for (int32_t i = 0; i < WARM_UP_STEPS; ++i)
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
        for (int32_t i = 0; i < 5 * STEPS_PER_SECOND; ++i)
            pacedStep();
        if (countJoined(game) < clients) {
            endClients();
            state.SkipWithError("not every client joined");
            return;
        }
    }

    const uint32_t sentBefore = server->getEnetHost()->totalSentData;
    const ThreadTimes before = threadTimes();
    const Clock::time_point wallBefore = Clock::now();
    deadline = wallBefore;
    for (auto _ : state)
        pacedStep();
    const double wallSeconds = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    const ThreadTimes after = threadTimes();
    const double cpuSeconds = after.total - before.total;
    const double systemSeconds = after.system - before.system;
    const double sent = double(server->getEnetHost()->totalSentData - sentBefore);
    state.counters["cpu_percent"] = 100.0 * cpuSeconds / wallSeconds;
    state.counters["system_cpu_percent"] = 100.0 * systemSeconds / wallSeconds;
    state.counters["sent_bytes_per_s_per_client"] = clients > 0 ? sent / wallSeconds / double(clients) : 0.0;
    state.counters["joined"] = double(countJoined(game));
    state.counters["spawned"] = double(countSpawned(game));
    state.counters["connected"] = double(server->countConnectedPeers());
    state.counters["log_faults"] =
        double(battle.logProblems().checks + battle.logProblems().errors + battle.logProblems().halts);
    endClients();
    game.stopOnline(false);
}
BENCHMARK(BM_IdleClients)
    ->Arg(0)
    ->Arg(32)
    ->ArgNames({"clients"})
    ->Iterations(MEASURED_SECONDS * STEPS_PER_SECOND)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
