/*
 * Runs the readers of bases, orders, settings, faction state, call requests, world situations,
 * markers and squads on damaged input. Each test builds a small real state, lets the matching
 * writer or recorder produce valid data, and hands that to fuzzBytes, whose callback reads one
 * input at a time. Several callbacks then update, query or rewrite the result, because a bad value
 * may do its harm only when it is used. Some tests read every input into one object, so whatever a
 * broken read leaves behind is what the next one starts from.
 */
#include "factions/CallRequest.h"
#include "factions/FactionController.h"
#include "factions/TeamInfo.h"
#include "factions/WorldSituation.h"
#include "items/CallSpec.h"
#include "tests/factions/FactionStage.h"
#include "tests/support/Fuzz.h"
#include "world/ObjectRegistry.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <sstream>

using TestSupport::FactionStage;

// What a server sends and what a save holds, mutated: read without a crash,
// a halt or an allocation the bytes do not pay for.

TEST(FactionFuzz, BaseStateReader) {
    FactionStage stage(3);
    GovernArea* base = stage.addBase(10, 10, 1);
    // A soldier of faction 0 stands at the base of faction 1 and one capture update runs before
    // writing, so the valid bytes come from a contested base rather than an untouched one.
    stage.addSoldier(0, base->getWorldBlock()->getCenter());
    base->updateCapture(1.0f);
    std::ostringstream valid;
    base->writeState(valid);
    TestSupport::fuzzBytes({valid.str()}, 61, 3000, [&](const std::string& bytes) {
        std::istringstream in(bytes);
        base->readState(in);
        // The countdown works on whatever values the read has just left in the base.
        base->updateCountdown(1.0f);
    });
}

TEST(FactionFuzz, OrderStreamReplay) {
    FactionStage stage;
    FactionController& controller = *stage.factions[0]->getController();
    controller.setRecording(true);
    // The recorded stream holds all four kinds of order: attack target, attack start, marker set
    // and marker removed. The null start adds an order without a block, and column 29 in row 0
    // adds one at the edge.
    controller.setAttackTarget(stage.block(4, 5));
    controller.setAttackStart(nullptr);
    controller.setAttackTarget(stage.block(29, 0));
    FactionControl::Marker marker;
    marker.setText("here");
    marker.setShownIn(FactionControl::Marker::MAP_VIEW, true);
    controller.setMarker(4, marker);
    controller.removeMarker(4);
    // A copy is taken here, so the replays below cannot change the bytes that are being mutated.
    const std::string valid = controller.getStream().str();
    TestSupport::fuzzBytes({valid}, 62, 3000, [&](const std::string& bytes) {
        std::istringstream in(bytes);
        controller.replay(in);
    });
    // Replay works with its own switch settings and has to put the caller's back, also when it
    // breaks off in the middle of a damaged stream.
    EXPECT_TRUE(controller.isRecording());
    EXPECT_TRUE(controller.isApplying());
}

TEST(FactionFuzz, SettingsReader) {
    FactionStage stage;
    Faction& faction = *stage.factions[0];
    faction.setAttackTarget(stage.block(3, 3));
    TiXmlDocument written;
    faction.writeSettings(&written);
    TiXmlPrinter printer;
    written.Accept(&printer);
    TestSupport::fuzzBytes({printer.Str()}, 63, 2000, [&](const std::string& text) {
        TiXmlDocument document;
        document.Parse(text.c_str());
        // RootElement is null when the mutated text yields no element, so readSettings must accept
        // null as well as odd elements.
        faction.readSettings(document.RootElement());
    });
}

TEST(FactionFuzz, StateReader) {
    FactionStage stage;
    CallSpec* call = new CallSpec();
    call->rounds.push_back(CallRound());
    GameTestAccess::callSpecs(stage.game).push_back(call);
    Faction& faction = *stage.factions[0];
    faction.setAttackTarget(stage.block(3, 3));
    faction.setEnemyContactCount(12, 2);
    stage.addSoldiers(0, stage.block(3, 3)->getCenter(), 2);
    faction.updateKnowledge();
    Person* requester = stage.game.getRegistry().createPerson();
    // Two requests make the written state hold a list of them, and the update below moves both on
    // from their starting state before they are written.
    for (int i = 0; i < 2; ++i) {
        auto request = std::make_unique<CallRequest>();
        request->start(&stage.game, &faction, Ogre::Vector3(1.0f, 2.0f, 3.0f), call, requester);
        faction.addCallRequest(std::move(request));
    }
    faction.updateCallRequests(1.0f);
    std::ostringstream valid;
    faction.writeState(valid);
    // The state of faction 0 is read into faction 1, which starts without these requests, so what
    // it updates afterwards came from the bytes.
    Faction& reader = *stage.factions[1];
    TestSupport::fuzzBytes({valid.str()}, 64, 1500, [&](const std::string& bytes) {
        std::istringstream in(bytes);
        reader.readState(in);
        reader.updateCallRequests(1.0f);
    });
    stage.game.getRegistry().deletePerson(requester);
}

TEST(FactionFuzz, CallRequestReader) {
    FactionStage stage;
    // This call has no rounds, unlike the one in the StateReader test, so the request must also
    // cope with an empty list.
    CallSpec* call = new CallSpec();
    GameTestAccess::callSpecs(stage.game).push_back(call);
    Person* requester = stage.game.getRegistry().createPerson();
    CallRequest request;
    request.start(&stage.game, stage.factions[0], Ogre::Vector3(5.0f, 0.0f, 5.0f), call, requester);
    request.update(0.5f);
    std::ostringstream valid;
    request.write(valid);
    TestSupport::fuzzBytes({valid.str()}, 65, 3000, [&](const std::string& bytes) {
        std::istringstream in(bytes);
        CallRequest read;
        // The new request gets its game and faction but neither call nor requester. If the read
        // fails early, update and isDone still have to work without them.
        read.start(&stage.game, stage.factions[0], Ogre::Vector3::ZERO, nullptr, nullptr);
        read.read(in);
        read.update(1.0f);
        read.isDone();
    });
    stage.game.getRegistry().deletePerson(requester);
}

TEST(FactionFuzz, WorldSituationReader) {
    WorldSituation source;
    source.getFactions()[1].name = "North";
    source.getFactions()[2].name = "South";
    WorldSituationRegion& region = source.getRegions()[3];
    // The region points at entries of the situation's own factions, so both factions are created
    // before their addresses are taken.
    region.owner = &source.getFactions()[1];
    // One occupant has no faction, which puts an empty reference into the valid bytes beside a
    // real one.
    region.occupants = {{&source.getFactions()[2], 0.5f}, {nullptr, 0.5f}};
    source.getLayers()[0][1].rotation = 1.0f;
    source.getLayers()[2][5];
    std::ostringstream valid;
    source.write(valid);
    WorldSituation target;
    TestSupport::fuzzBytes({valid.str()}, 66, 3000, [&](const std::string& bytes) {
        std::istringstream in(bytes);
        target.read(in);
        std::ostringstream again;
        // Writing follows the owner and occupant pointers, so a read that fails halfway must not
        // leave any that lead nowhere.
        target.write(again);
    });
}

TEST(FactionFuzz, MarkerReader) {
    FactionControl::Marker marker;
    marker.setText("objective");
    marker.setShownIn(FactionControl::Marker::GAME_VIEW, true);
    marker.setShownIn(FactionControl::Marker::SCREEN_EDGE, true);
    std::ostringstream valid;
    marker.write(valid);
    TestSupport::fuzzBytes({valid.str()}, 67, 3000, [&](const std::string& bytes) {
        std::istringstream in(bytes);
        // A new marker for every input keeps the views of one read from hiding a fault in the
        // next.
        FactionControl::Marker read;
        read.read(in);
        read.isShownIn(FactionControl::Marker::MAP_VIEW);
    });
}

TEST(FactionFuzz, SquadMemberStream) {
    FactionStage stage;
    const Ogre::Vector3 at = stage.block(4, 4)->getCenter();
    Character* leader = stage.addSoldier(0, at);
    std::vector<Character*>& listed = GameTestAccess::characters(stage.game);
    TeamInfo team;
    team.setGame(&stage.game);
    team.setLeader(leader);
    for (int i = 0; i < 3; ++i) {
        listed.push_back(stage.addSoldier(0, at));
        team.join(listed.back());
    }
    std::ostringstream valid;
    team.writeMembers(valid);
    TestSupport::fuzzBytes({valid.str()}, 68, 3000, [&](const std::string& bytes) {
        std::istringstream in(bytes);
        // The team keeps its members between inputs, so the read has to replace them. With 4 bytes
        // to an id, 11 bytes allow two members at most and 3 bytes allow none.
        team.readMembers(in);
        // Never more members than ids the bytes held.
        EXPECT_LE(team.getMembers().size(), bytes.size() / 4);
    });
    // The soldiers were put on the game's list by hand, so they are taken off again before the
    // stage is destroyed.
    listed.clear();
}
