#include "app/Application.h"
#include "app/ClientSettings.h"
#include "app/ServerSettings.h"
#include "bench/support/CheckRun.h"
#include "bench/support/DemoBattle.h"
#include "config/SoldierGroup.h"
#include "definitions/ContentTables.h"
#include "factions/Faction.h"
#include "game/Game.h"
#include "network/Packet.h"
#include "network/Server.h"
#include "soldiers/Character.h"
#include "tests/support/NetProbe.h"
#include "world/ObjectRegistry.h"

#include <benchmark/benchmark.h>

#include <enet/enet.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using TestSupport::NetProbe;

// What one idle, authenticated client costs the server per second: the game
// envelopes it receives and the ENet datagrams (with ENet's own pings and
// acknowledgements) the server puts on the loopback for it. Each iteration
// is one 30 Hz step of the server in real time.
void BM_IdleClientTraffic(benchmark::State& state) {
    enet_initialize();
    ENetAddress loopback{};
    enet_address_set_host(&loopback, "127.0.0.1");
    Game game(nullptr);
    Network::Server server(0, 8, true, loopback.host);
    server.init(&game);
    const float step = 1.0f / 30.0f;
    NetProbe::Pump pump = [&] { server.update(step); };
    NetProbe client;
    if (!client.connect(uint16_t(server.getBoundPort()), pump) || client.next(pump).kind != NetProbe::Event::RECEIVED) {
        state.SkipWithError("no connection on the loopback");
        return;
    }
    std::string authentication;
    TestSupport::appendInt32(authentication, Network::MESSAGE_AUTHENTICATION);
    TestSupport::appendInt32(authentication, 1);
    TestSupport::appendInt32(authentication, ContentTables::getGameVersion());
    TestSupport::appendString(authentication, "BENCH");
    TestSupport::appendString(authentication, "");
    TestSupport::appendUInt64(authentication, 0);
    authentication.push_back('\0');
    TestSupport::appendString(authentication, "");
    client.sendPayload(authentication);
    if (client.next(pump).kind != NetProbe::Event::RECEIVED) {
        state.SkipWithError("no resource setup");
        return;
    }

    const uint32_t datagramsBefore = server.getEnetHost()->totalSentData;
    double envelopeBytes = 0.0;
    for (auto _ : state) {
        const auto stepEnd = std::chrono::steady_clock::now() + std::chrono::microseconds(33333);
        server.update(step);
        server.sendFrameState();
        // Two game updates per step, each ending with its flush.
        for (int update = 0; update < 2; ++update) {
            server.sendInteractionStreams();
            server.flush();
        }
        for (NetProbe::Event event = client.next(nullptr, 1); event.kind == NetProbe::Event::RECEIVED;
             event = client.next(nullptr, 1))
            envelopeBytes += double(event.envelope.size());
        std::this_thread::sleep_until(stepEnd);
    }
    state.counters["envelope_bytes_per_s"] = benchmark::Counter(envelopeBytes, benchmark::Counter::kIsRate);
    state.counters["datagram_bytes_per_s"] =
        benchmark::Counter(double(server.getEnetHost()->totalSentData - datagramsBefore), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IdleClientTraffic)
    ->Iterations(BenchSupport::runLength(150))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

constexpr int32_t BATTLE_SOLDIERS = 400;
constexpr int32_t STEPS_PER_SECOND = 60;
constexpr int32_t WARM_UP_STEPS = 60 * STEPS_PER_SECOND;
// The join, the snapshot and the first spawn take a few seconds of play.
constexpr int32_t JOIN_STEP_LIMIT = 30 * STEPS_PER_SECOND;
constexpr int32_t MEASURED_SECONDS = 30;

// A player's first soldier is of his faction's group 0 ("default"), which
// the demo map leaves without a body model: such a soldier cannot be
// materialised and his spawn stops the server. Until the map gives it one,
// the group wears the faction's first body model, as a player's soldier
// needs.
void dressDefaultGroups(Game& game) {
    for (const auto& entry : game.getRegistry().getFactions()) {
        SoldierGroup* fallback = nullptr;
        for (const auto& group : entry.second->getSoldierGroups())
            if (!fallback && !group.second->getModels().empty())
                fallback = group.second.get();
        SoldierGroup* first = entry.second->getSoldierGroup(0);
        if (first && fallback && first->getModels().empty())
            first->addModel(fallback->getModels()[0].name, makeEmptySlotIndexList(), -1.0f, -1.0f);
    }
}

// A game client of the project's own client side, in the same process: its
// game joins over the loopback, spawns and is stepped as its frame loop
// steps it.
struct LoopbackPlayer {
    LoopbackPlayer(Application& app, uint16_t port) : game(&app) {
        // The client is a program of its own: the server's words are not its.
        const std::vector<std::string> serverWords = app.arguments();
        app.arguments().clear();
        game.setMapResourceLocation(BenchSupport::BATTLE_MAP);
        game.preInit();
        app.prepareModeChange(&game, nullptr);
        app.arguments() = serverWords;
        dressDefaultGroups(game);
        ClientSettings settings;
        settings.server_address = "127.0.0.1";
        settings.server_port = port;
        settings.user.name = "BENCH";
        game.startClient(settings, false, false);
    }
    ~LoopbackPlayer() {
        game.stopOnline(false);
        game.uninit();
    }
    void step() {
        tickTimer -= Application::STEP_LENGTH;
        if (tickTimer <= 0.0f) {
            game.preTick();
            game.tick(Application::TICK_LENGTH);
            tickTimer = Application::TICK_LENGTH;
        }
        game.update(Application::STEP_LENGTH);
    }

    Game game;
    float tickTimer = 0.0f;
};

// What one playing client costs the server: the battle at 400 soldiers
// after a simulated minute, a client joins, spawns and plays along while the
// bytes the server's host puts on the loopback for it (ENet's datagrams, its
// own pings and acknowledgements included) are counted. Paced to real time,
// as the server's frame loop runs, when a step is quicker than 1/60 s; each
// iteration is one step.
void BM_BattleClientTraffic(benchmark::State& state) {
    enet_initialize();
    const bool fullSimulation = state.range(0) != 0;
    std::vector<std::string> words;
    if (fullSimulation)
        words.push_back("no_simulation");
    BenchSupport::DemoBattle battle("NetworkTrafficBench.log", BenchSupport::BATTLE_MAP, words);
    Game& game = battle.game();
    dressDefaultGroups(game);
    battle.startMatch(BATTLE_SOLDIERS);
    for (int64_t i = 0; i < BenchSupport::runLength(WARM_UP_STEPS, 2); ++i)
        battle.step();

    ServerSettings settings;
    settings.server_port = 0;
    settings.max_players = 4;
    settings.register_in_serverlist = false;
    game.startServer(settings, true, true);
    auto* server = dynamic_cast<Network::Server*>(game.getNetworkHost());
    if (!server) {
        state.SkipWithError("the server did not start");
        return;
    }
    LoopbackPlayer player(battle.application(), uint16_t(server->getBoundPort()));
    using Clock = std::chrono::steady_clock;
    const auto pacedStep = [&](Clock::time_point& deadline) {
        battle.step();
        player.step();
        deadline += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(deadline);
    };
    Clock::time_point deadline = Clock::now();
    const auto spawned = [&] {
        const std::vector<Character*>& users = game.getUserCharacters();
        return users.size() > 1 && users[1] && !users[1]->isDead();
    };
    for (int32_t i = 0; i < JOIN_STEP_LIMIT && !spawned(); ++i)
        pacedStep(deadline);
    if (!spawned()) {
        state.SkipWithError("the client's soldier did not spawn");
        return;
    }

    const uint32_t sentBefore = server->getEnetHost()->totalSentData;
    const uint32_t receivedBefore = player.game.getNetworkHost()->getEnetHost()->totalReceivedData;
    int64_t steps = 0;
    deadline = Clock::now();
    for (auto _ : state) {
        pacedStep(deadline);
        ++steps;
    }
    const double simulatedSeconds = double(steps) / double(STEPS_PER_SECOND);
    state.counters["sent_bytes_per_s"] =
        double(server->getEnetHost()->totalSentData - sentBefore) / simulatedSeconds;
    state.counters["client_received_bytes_per_s"] =
        double(player.game.getNetworkHost()->getEnetHost()->totalReceivedData - receivedBefore) / simulatedSeconds;
    state.counters["client_soldiers_seen"] = double(player.game.getRegistry().getCharacters().size());
    state.counters["server_soldiers"] = double(game.getRegistry().getCharacters().size());
    state.counters["connected"] = double(server->countConnectedPeers());
    state.counters["log_faults"] =
        double(battle.logProblems().checks + battle.logProblems().errors + battle.logProblems().halts);
    game.stopOnline(false);
}
BENCHMARK(BM_BattleClientTraffic)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"no_simulation"})
    ->Iterations(BenchSupport::runLength(MEASURED_SECONDS * STEPS_PER_SECOND))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
