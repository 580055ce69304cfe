#include "network/PeerStateRelay.h"

#include "core/BinaryStream.h"
#include "soldiers/CharacterController.h"
#include "soldiers/Fighter.h"
#include "tests/support/SoldierKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

using Network::PeerStateRelay;
using TestSupport::SoldierKit;

namespace {

// What a player says: his number, then padding.
std::string sayingOf(int player, size_t padding) {
    char head[8];
    std::snprintf(head, sizeof(head), "p%03d", player);
    return std::string(head) + std::string(padding, '.');
}

// The players whose entries a receiver's characters hold, in their order.
std::vector<int> playersIn(const std::string& state) {
    std::vector<int> players;
    int32_t count = 0;
    std::memcpy(&count, state.data(), 4);
    size_t at = 4 + 12;
    for (int32_t i = 0; i < count && at + 9 <= state.size(); ++i) {
        int32_t length = 0;
        std::memcpy(&length, state.data() + at + 5, 4);
        const std::string requests = state.substr(at + 9, size_t(length));
        const size_t mark = requests.find('p');
        if (mark != std::string::npos)
            players.push_back(std::atoi(requests.c_str() + mark + 1));
        at += 9 + size_t(length);
    }
    return players;
}

// Players standing in rows, player 0 first, the others farther the higher
// their number; each receiver is one of them.
struct Crowd {
    explicit Crowd(int players) {
        for (int i = 0; i < players; ++i) {
            Fighter* soldier = kit.makeSoldier();
            soldier->setPlayerId(i + 1);
            soldier->setPosition(Ogre::Vector3(float(i), 0.0f, 0.0f));
            soldier->getController()->setRecording(true);
            near.push_back(soldier);
        }
    }
    void say(int player, size_t padding) {
        near[size_t(player)]->getController()->sayText(sayingOf(player, padding), false);
    }
    void clear() {
        for (Character* soldier : near)
            soldier->getController()->clearRecording();
    }
    // Every player's state; player 0's is returned.
    std::string sendAll(PeerStateRelay& relay) {
        std::string first;
        for (size_t receiver = 0; receiver < near.size(); ++receiver) {
            out.reset();
            relay.writeCharacters(out, receiver, *near[receiver], near);
            if (receiver == 0)
                first = out.bytes();
        }
        return first;
    }
    SoldierKit kit;
    std::vector<Character*> near;
    StringOutput out;
};

}  // namespace

// Two hundred players around two hundred receivers, each saying something
// every other step (the halves of the crowd in turn, some late): a
// receiver's share holds a few of their frames a step, the nearest first;
// over six seconds every one of them reaches him about as often as the
// others, and his own entry goes every step.
TEST(PeerStateRelay, ACrowdBeyondTheBudgetTakesItsTurnsNearestFirst) {
    const int players = 200;
    Crowd crowd(players);
    PeerStateRelay relay;
    std::vector<int> reached(players, 0);
    std::mt19937 random(5);
    const int steps = 60 * 6;
    for (int step = 0; step < steps; ++step) {
        relay.startFrame(100.0 + step / 60.0, 0.0);
        crowd.clear();
        for (int player = 0; player < players; ++player) {
            const bool late = step > 0 && random() % 10 == 0;
            if (((step + player / 100) % 2 == 0) != late)
                crowd.say(player, 48);
        }
        const std::vector<int> held = playersIn(crowd.sendAll(relay));
        if (step == 0) {
            // Player 0 himself and the nearest few, in the order they stand.
            ASSERT_GE(held.size(), 3u);
            for (size_t i = 0; i < held.size(); ++i)
                EXPECT_EQ(held[i], int(i));
        }
        for (int player : held)
            ++reached[size_t(player)];
    }
    EXPECT_GT(reached[0], steps / 2 - 20);
    const auto fewest = *std::min_element(reached.begin() + 1, reached.end());
    const auto most = *std::max_element(reached.begin() + 1, reached.end());
    EXPECT_GE(fewest, 3);
    EXPECT_GE(fewest * 2, most);
}

// A squad of eight saying something every step stands among 192 players
// who stand apart: the total is theirs to share, and every frame of the
// others reaches each of them, where an equal share of it would hold
// under half.
TEST(PeerStateRelay, ASquadAmongManyPlayersApartGetsAllItsFrames) {
    const int players = 200;
    const size_t squad = 8;
    Crowd crowd(players);
    PeerStateRelay relay;
    const std::vector<Character*> together(crowd.near.begin(), crowd.near.begin() + squad);
    std::vector<Character*> alone(1);
    size_t held = 0;
    const int steps = 120;
    for (int step = 0; step < steps; ++step) {
        relay.startFrame(100.0 + step / 60.0, 0.0);
        crowd.clear();
        for (size_t player = 0; player < squad; ++player)
            crowd.say(int(player), 48);
        for (size_t receiver = 0; receiver < size_t(players); ++receiver) {
            crowd.out.reset();
            alone[0] = crowd.near[receiver];
            relay.writeCharacters(crowd.out, receiver, *crowd.near[receiver], receiver < squad ? together : alone);
            held += receiver < squad ? playersIn(crowd.out.bytes()).size() : 0;
        }
    }
    EXPECT_EQ(held, size_t(steps) * squad * squad);
}

// Within the budget every entry goes; after a stall, what the players sent
// meanwhile goes whole in the step that reads it, and in the steps after it
// for as long as the stall lasted; without a stall, the same is cut down.
TEST(PeerStateRelay, AStallsFramesGoWholeAndOtherwiseKeepToTheBudget) {
    const int players = 32;
    struct Case {
        const char* name;
        // Seconds the players' requests of five seconds took to be read, and
        // the seconds counted as a stall.
        double stall;
        bool whole;
    };
    const Case cases[] = {{"within the budget", -1.0, true}, {"a stall", 5.0, true}, {"no stall", 0.0, false}};
    for (const Case& c : cases) {
        Crowd crowd(players);
        PeerStateRelay relay;
        double now = 100.0;
        for (int step = 0; step < 60; ++step) {
            relay.startFrame(now += 1.0 / 60.0, 0.0);
            crowd.clear();
            for (int player = 0; player < players; player += 2)
                crowd.say(player, 48);
            EXPECT_EQ(playersIn(crowd.sendAll(relay)).size(), size_t(players / 2)) << c.name << " step " << step;
        }
        if (c.stall < 0.0)
            continue;
        // Five seconds of our client's busiest requests from each, read over
        // two steps.
        now += 5.0;
        for (int half = 0; half < 2; ++half) {
            relay.startFrame(now += 1.0 / 60.0, c.stall);
            crowd.clear();
            for (int player = 0; player < players; ++player) {
                for (int frame = 0; frame < 30 * 5 / 2; ++frame)
                    crowd.say(player, 48);
            }
            const size_t held = playersIn(crowd.sendAll(relay)).size();
            EXPECT_EQ(held == size_t(players), c.whole) << c.name << " half " << half << ": " << held;
        }
    }
}
