#include "game/Game.h"
#include "network/Packet.h"
#include "network/Server.h"
#include "tests/support/NetProbe.h"

#include <benchmark/benchmark.h>

#include <enet/enet.h>

#include <chrono>
#include <thread>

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
    TestSupport::appendInt32(authentication, Game::getGameVersion());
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
        for (int update = 0; update < 2; ++update)
            server.sendInteractionStreams();
        for (NetProbe::Event event = client.next(nullptr, 1); event.kind == NetProbe::Event::RECEIVED;
             event = client.next(nullptr, 1))
            envelopeBytes += double(event.envelope.size());
        std::this_thread::sleep_until(stepEnd);
    }
    state.counters["envelope_bytes_per_s"] = benchmark::Counter(envelopeBytes, benchmark::Counter::kIsRate);
    state.counters["datagram_bytes_per_s"] =
        benchmark::Counter(double(server.getEnetHost()->totalSentData - datagramsBefore), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IdleClientTraffic)->Iterations(150)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
