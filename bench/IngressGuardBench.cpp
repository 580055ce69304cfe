#include "network/DatagramAdmission.h"
#include "network/PeerStateRelay.h"
#include "network/Server.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterController.h"

#include <benchmark/benchmark.h>

#include <enet/enet.h>

#include <OgreVector.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

// A joined peer of one channel as ENet holds it, with reliable commands
// waiting out of order.
struct HeldPeer {
    HeldPeer(uint16_t last, uint32_t waitingCount) {
        enet_list_clear(&peer.dispatchedCommands);
        enet_list_clear(&channel.incomingReliableCommands);
        enet_list_clear(&channel.incomingUnreliableCommands);
        channel.incomingReliableSequenceNumber = last;
        peer.channels = &channel;
        peer.channelCount = 1;
        peer.connectID = 7;
        for (uint32_t distance = 2; distance < waitingCount + 2; ++distance) {
            waiting.emplace_back();
            waiting.back().reliableSequenceNumber = uint16_t(last + distance);
            enet_list_insert(enet_list_end(&channel.incomingReliableCommands), &waiting.back());
        }
    }
    HeldPeer(const HeldPeer&) = delete;
    HeldPeer& operator=(const HeldPeer&) = delete;

    ENetPeer peer{};
    ENetChannel channel{};
    std::deque<ENetIncomingCommand> waiting;
};

// A datagram of our client's controls: reliable messages of 60 bytes at the
// sequences after the farthest one waiting.
std::string controlsDatagram(uint16_t first, int messages) {
    std::string out(2, '\0');
    for (int i = 0; i < messages; ++i) {
        const uint16_t sequence = uint16_t(first + i);
        out.push_back(char(ENET_PROTOCOL_COMMAND_SEND_RELIABLE | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE));
        out.push_back('\0');
        out.push_back(char(sequence >> 8));
        out.push_back(char(sequence & 0xFF));
        out.push_back('\0');
        out.push_back(char(60));
        out += std::string(60, 'x');
    }
    return out;
}

// What judging a datagram costs, per datagram of four commands, with that
// many peers each holding that many commands out of order: the same
// whatever they hold.
void BM_DatagramAdmission(benchmark::State& state) {
    const size_t peers = size_t(state.range(0));
    const uint32_t held = uint32_t(state.range(1));
    const uint16_t last = 100;
    std::vector<std::unique_ptr<HeldPeer>> intake;
    for (size_t i = 0; i < peers; ++i)
        intake.push_back(std::make_unique<HeldPeer>(last, held));
    const std::string datagram = controlsDatagram(uint16_t(last + held + 2), 4);
    const auto* bytes = reinterpret_cast<const uint8_t*>(datagram.data());
    Network::DatagramAdmission admission(peers);
    double now = 100.0;
    int64_t refused = 0;
    for (auto _ : state) {
        now += 1.0 / 60.0;
        for (size_t i = 0; i < peers; ++i) {
            const bool admitted = admission.admit(intake[i]->peer, i, bytes, datagram.size(),
                                                  Network::Server::PEER_INTAKE, 0, now);
            refused += admitted ? 0 : 1;
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(peers));
    state.counters["refused"] = double(refused);
}

// What one frame's states cost the relay, per receiver, with that many
// players in one spot each sending our client's busiest frame: each
// receiver's choice is a constant per player near him.
void BM_PeerStateRelay(benchmark::State& state) {
    const size_t players = size_t(state.range(0));
    std::vector<std::unique_ptr<Character>> crowd;
    std::vector<Character*> near;
    for (size_t i = 0; i < players; ++i) {
        crowd.push_back(std::make_unique<Character>());
        crowd.back()->setPlayerId(int32_t(i + 1));
        crowd.back()->setPosition(Ogre::Vector3(float(i % 16), 0.0f, float(i / 16)));
        near.push_back(crowd.back().get());
    }
    const std::string requests(60, 'x');
    Network::PeerStateRelay relay;
    StringOutput out;
    double now = 100.0;
    size_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (Character* character : near) {
            character->getController()->clearRecording();
            character->getController()->getRecordStream() << requests;
        }
        state.ResumeTiming();
        now += 1.0 / 60.0;
        relay.startFrame(now, 0.0);
        for (size_t receiver = 0; receiver < players; ++receiver) {
            out.reset();
            relay.writeCharacters(out, receiver, *near[receiver], near);
            written += out.bytes().size();
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(players));
    state.counters["bytes_per_state"] =
        double(written) / double(std::max<int64_t>(state.iterations() * int64_t(players), 1));
}

}  // namespace

BENCHMARK(BM_DatagramAdmission)->ArgNames({"peers", "held"})->Args({1, 0})->Args({255, 0})->Args({255, 4000});
BENCHMARK(BM_PeerStateRelay)->ArgName("players")->Arg(8)->Arg(32)->Arg(255);
