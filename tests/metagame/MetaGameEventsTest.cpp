/*
 * Checks the XML text the metagame link produces for battle events, and the operator commands that
 * arrive as chat. Tests place soldiers, vehicles and users in a battle, call the link's send
 * methods and compare the lines it collected in its sent list. Reading that list through takeSent
 * also empties it, so each check covers only the events since the one before. Where an element
 * carries details the test does not fix, only its beginning is compared.
 */
#include "metagame/MetaGameInterface.h"

#include "factions/CallRequest.h"
#include "factions/Faction.h"
#include "items/CallSpec.h"
#include "tests/support/MetaGameBattle.h"
#include "tests/support/TempFolder.h"
#include "world/ObjectRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using EventLines = std::vector<std::string>;

// Whole numbers keep the written form plain: the item drop event shows this spot as "70 0 90".
const Ogre::Vector3 EVENT_SPOT(70.0f, 0.0f, 90.0f);

struct MetaGameEventsTest : ::testing::Test, TestSupport::MetaGameBattle {
    // Every test starts with machine 0 named op. It is the one whose chat lines are obeyed as
    // operator commands, and its name is expected in several events.
    MetaGameEventsTest() { addUser(0, "op"); }
    // What the link sent since the last call.
    EventLines takeSent() {
        EventLines sent;
        // Swapping with an empty list hands over the lines and clears the link's list in one step.
        // Some calls use it only to throw earlier events away.
        sent.swap(link.sent);
        return sent;
    }
};

TEST_F(MetaGameEventsTest, ChatEventNamesTheUserAndTheChannel) {
    addUser(2, "al");
    struct Case {
        int player;
        int channel;
        const char* expected;
    };
    // Channel 0 is global and 1 is faction; 2 and the out-of-range 7 both come out as squad.
    // Player 9 was never added, and the event is still sent, with an empty name.
    const Case cases[] = {
        {0, 1, "<chat_event player_id=\"0\" player_name=\"op\" message=\"hi\" global=\"0\" channel=\"faction\" />"},
        {0, 0, "<chat_event player_id=\"0\" player_name=\"op\" message=\"hi\" global=\"1\" channel=\"global\" />"},
        {2, 2, "<chat_event player_id=\"2\" player_name=\"al\" message=\"hi\" global=\"0\" channel=\"squad\" />"},
        {9, 7, "<chat_event player_id=\"9\" player_name=\"\" message=\"hi\" global=\"0\" channel=\"squad\" />"},
    };
    for (const Case& c : cases) {
        link.sendChatEvent("hi", c.player, c.channel);
        EXPECT_EQ(takeSent(), EventLines{c.expected}) << c.player << " " << c.channel;
    }

    // Switched off, not even the operator's commands run.
    link.setEventEnabled(META_EVENT_CHAT, false);
    link.sendChatEvent("/_test", 0, 1);
    EXPECT_TRUE(link.sent.empty());
    EXPECT_TRUE(link.started.empty());
}

TEST_F(MetaGameEventsTest, OperatorChatCommandsRunOnlyForTheServersOwnMachine) {
    TestSupport::TempFolder folder(true);
    // The file holds a list with a foreign element between two commands, and that element is
    // passed over. The next file has a bare command as its root, which must work as well.
    folder.write("f.xml", "<commands><command class='first_one' /><other /><command class='second_one' /></commands>");
    folder.write("g.xml", "<command class='single_one' />");
    // The dispatcher's console lines compared below are written only in verbose mode.
    setVerbose(true);

    link.sendChatEvent("/_test", 0, 1);
    // An assertion that ends the test, because the next line reads the first entry.
    ASSERT_EQ(link.started.size(), 1u);
    EXPECT_NE(link.started[0].find("start_tester.as"), std::string::npos);
    EXPECT_EQ(link.startParameters, EventLines{"<settings log_level='verbose' />"});
    EXPECT_EQ(application.gameKind(), 2);

    // The whole message must be the keyword.
    link.sendChatEvent("/_TEST x", 0, 1);
    EXPECT_EQ(link.started.size(), 1u);

    console->lines.clear();
    link.sendChatEvent("/_execute f.xml", 0, 1);
    // The keyword is accepted in capitals too. The two lines after it name no file and add
    // nothing, so the six expected lines come from f.xml twice over and g.xml once.
    link.sendChatEvent("/_EXECUTE g.xml", 0, 1);
    link.sendChatEvent("/_execute", 0, 1);
    link.sendChatEvent("/_execute ", 0, 1);
    EXPECT_EQ(console->lines,
              (EventLines{"command class first_one", "WARNING, unhandled command class first_one",
                          "command class second_one", "WARNING, unhandled command class second_one",
                          "command class single_one", "WARNING, unhandled command class single_one"}));

    // Another machine's lines are only reported.
    addUser(3, "guest");
    // Discards whatever adding the guest may have sent, so that the count of three covers the chat
    // lines only.
    takeSent();
    link.sendChatEvent("/_rs", 3, 1);
    link.sendChatEvent("/_execute f.xml", 3, 1);
    link.sendChatEvent("/_test", 3, 1);
    // All three lines are reported as events, while the counts below stay at one started script
    // and six console lines, as they were before the guest spoke.
    EXPECT_EQ(takeSent().size(), 3u);
    EXPECT_EQ(link.started.size(), 1u);
    EXPECT_EQ(console->lines.size(), 6u);
    EXPECT_FALSE(capture.containsText("loading game"));

    // The reload tells the metagame that the user quits, then loads the save.
    link.sendChatEvent("/_RS", 0, 1);
    const EventLines sent = takeSent();
    // The chat line itself is reported too, so two events are expected, with the quit in second
    // place.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], "<user_quit_event />");
    EXPECT_TRUE(capture.containsText("loading game, file=")) << "no reload";
    EXPECT_TRUE(capture.containsText(kit.game.getSaveGameName() + "/game.xml"));
}

TEST_F(MetaGameEventsTest, KillEventsNameTheMethodAndTheKillerWhenThereIsOne) {
    // The link is told explicitly to send this kind of event before the first kill.
    link.setEventEnabled(META_EVENT_CHARACTER_KILL, true);
    Fighter* killer = soldierAt(EVENT_SPOT);
    // The second argument is the faction, so killer and target are placed on different sides.
    Fighter* target = soldierAt(EVENT_SPOT, 1);
    const std::string killerId = std::to_string(killer->getPersonId());
    const std::string targetId = std::to_string(target->getPersonId());
    // Indexed by the method number. Methods 0 and 5, at the two ends of the loop, give an empty
    // hint.
    const char* const hints[] = {"", "hit", "blast", "stab", "drive_over", ""};
    for (int32_t method = 0; method <= 5; ++method) {
        link.sendCharacterKillEvent(killer->getPerson(), target->getPerson(), "k", method);
        const EventLines sent = takeSent();
        ASSERT_EQ(sent.size(), 1u);
        // rfind with position 0 looks only at the start of the text, so a result of 0 means
        // "starts with". The quote after the id keeps id 1 from matching 12.
        EXPECT_EQ(sent[0].rfind(std::string("<character_kill key=\"k\" method_hint=\"") + hints[method] +
                                    "\"><killer id=\"" + killerId + "\"",
                                0),
                  0u)
            << sent[0];
    }

    // Without a killer the whole killer element is left out, and the target follows directly after
    // the opening tag.
    link.sendCharacterKillEvent(nullptr, target->getPerson(), "", 3);
    const EventLines alone = takeSent();
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0].find("<killer"), std::string::npos);
    EXPECT_EQ(alone[0].rfind("<character_kill key=\"\" method_hint=\"stab\"><target id=\"" + targetId + "\"", 0), 0u);

    // AI soldiers of no machine: the soldiers' event, not the players'.
    kit.game.notifyKill(target, killer->getPerson(), "knife", &Game::stabKillText, RewardPair(), 3, "knife");
    const EventLines kill = takeSent();
    ASSERT_EQ(kill.size(), 1u);
    EXPECT_EQ(kill[0].rfind("<character_kill key=\"knife\" method_hint=\"stab\">", 0), 0u);
}

TEST_F(MetaGameEventsTest, PlayerEventsGoOutOnlyForAMachineWithASlot) {
    Fighter* soldier = soldierAt(EVENT_SPOT);
    // Ties the soldier to machine 1, so the player events below have a character to describe.
    addUser(1, "abc", soldier);
    // The second argument works opposite to the attribute: 0 is written as combat="1", and 1 as
    // combat="0".
    link.sendPlayerDieEvent(1, 0);
    link.sendPlayerDieEvent(1, 1);
    link.sendPlayerStunEvent(1);
    link.sendPlayerWoundEvent(1);
    link.sendPlayerSpawnEvent(1);
    // Machine 1 kills machine 0 with method 1, which is written as hit. Machine 0 has no soldier
    // here but still appears as the target.
    link.sendPlayerKillEvent(1, 0, "rifle", 1);
    const EventLines sent = takeSent();
    const char* const starts[] = {"<player_die combat=\"1\"><target name=\"abc\" player_id=\"1\"",
                                  "<player_die combat=\"0\"><target name=\"abc\"",
                                  "<player_stun><target name=\"abc\"",
                                  "<player_wound><target name=\"abc\"",
                                  "<player_spawn><player name=\"abc\"",
                                  "<player_kill key=\"rifle\" method_hint=\"hit\"><killer name=\"abc\""};
    // Stops the test on a wrong count, because the loop indexes starts by the size of sent and the
    // last check reads entry 5.
    ASSERT_EQ(sent.size(), 6u);
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(sent[i].rfind(starts[i], 0), 0u) << sent[i];
    EXPECT_NE(sent[5].find("/><target name=\"op\" player_id=\"0\""), std::string::npos) << sent[5];

    // Machine 5 lies beyond the per-machine lists.
    link.sendPlayerDieEvent(5, 0);
    link.sendPlayerStunEvent(5);
    link.sendPlayerWoundEvent(5);
    link.sendPlayerSpawnEvent(-1);
    // A valid killer is not enough: with a target beyond the lists nothing is sent.
    link.sendPlayerKillEvent(1, 5, "rifle", 1);
    EXPECT_TRUE(link.sent.empty());
    // Connect and disconnect differ from the events above. For a machine without a slot they still
    // go out, as empty elements.
    link.sendPlayerConnectEvent(5);
    link.sendPlayerDisconnectEvent(-1);
    EXPECT_EQ(takeSent(), (EventLines{"<player_connect_event />", "<player_disconnect_event />"}));
}

// Only a call whose definition notifies the metagame is sent.
TEST_F(MetaGameEventsTest, CallEventsWriteTheRequestAndItsPhase) {
    // Declared before the request that is given its address, so the spec outlives it.
    CallSpec spec;
    spec.key = "mortar";
    CallRequest request;
    request.start(&kit.game, kit.game.getRegistry().getFaction(0), Ogre::Vector3(1.5f, 0.0f, 100.0f), &spec, nullptr);
    link.sendCallEvent(&request, 2);
    EXPECT_TRUE(link.sent.empty());
    // The request was started before this is set, and the events now go out. The flag is therefore
    // read from the spec at sending time, not fixed by start.
    spec.notifyMetagame = true;
    // The request has no caller, so character and player are both -1. Coordinates are written
    // without trailing zeros: 1.5, 0 and 100.
    const std::string attributes = "<call_event character_id=\"-1\" call_key=\"mortar\" faction_id=\"0\" id=\"" +
                                   std::to_string(request.getId()) +
                                   "\" target_position=\"1.5 0 100\" player_id=\"-1\" phase=\"";
    // Phase 4, past the named ones, is written as "other".
    const char* const phases[] = {"queue", "acknowledge", "launch", "end", "other"};
    for (int32_t phase = 0; phase <= 4; ++phase)
        link.sendCallEvent(&request, phase);
    const EventLines sent = takeSent();
    ASSERT_EQ(sent.size(), 5u);
    for (int32_t phase = 0; phase <= 4; ++phase)
        EXPECT_EQ(sent[size_t(phase)], attributes + phases[phase] + "\" />");
}

// The second argument picks the condition: true gives time_expired, false gives map_capture. Ids 4
// and -1 match no faction; the event keeps the id and leaves the name out.
TEST_F(MetaGameEventsTest, FactionNamesOnlyForFactionsTheGameHas) {
    link.sendFactionLostEvent(0, true);
    link.sendFactionLostEvent(4, false);
    link.sendFactionLostEvent(-1, false);
    const std::string name = kit.game.getRegistry().getFaction(0)->getSecondName();
    EXPECT_EQ(takeSent(),
              (EventLines{"<faction_lost><lose_condition type=\"time_expired\" faction_id=\"0\" faction_name=\"" +
                              name + "\" /></faction_lost>",
                          "<faction_lost><lose_condition type=\"map_capture\" faction_id=\"4\" /></faction_lost>",
                          "<faction_lost><lose_condition type=\"map_capture\" faction_id=\"-1\" /></faction_lost>"}));
}

TEST_F(MetaGameEventsTest, VehicleItemAndHitboxEvents) {
    // The 1 is the owner, which the spawn and holder events below repeat as owner_id.
    Vehicle& vehicle = vehicleAt(EVENT_SPOT, 1);
    Fighter* attacker = soldierAt(EVENT_SPOT, 0);
    const std::string id = std::to_string(vehicle.getId());
    link.sendVehicleSpawnEvent(&vehicle);
    link.sendVehicleHolderChangeEvent(&vehicle);
    // The qualified name calls the base class version directly, whatever the link's own class
    // declares under that name, so the real text is what gets checked.
    link.MetaGameInterface::sendVehicleDestroyedEvent(&vehicle, attacker->getPerson());
    link.sendHitboxEvent("h1", "character", 7);
    link.sendSoundtrackStopEvent("a.ogg");
    const EventLines sent = takeSent();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0], "<vehicle_spawn_event vehicle_id=\"" + id + "\" vehicle_key=\"kit_vehicle\" owner_id=\"1\" />");
    EXPECT_EQ(sent[1], "<vehicle_holder_change_event vehicle_id=\"" + id + "\" holder_id=\"" +
                           std::to_string(vehicle.getHolderId()) + "\" owner_id=\"1\" />");
    // Compared only up to the opening quote of the position, whose numbers are left open.
    EXPECT_EQ(sent[2].rfind("<vehicle_destroyed_event vehicle_id=\"" + id + "\" character_id=\"" +
                                std::to_string(attacker->getPersonId()) + "\" faction_id=\"0\" vehicle_key=\"kit_vehicle\" position=\"",
                            0),
              0u)
        << sent[2];
    EXPECT_EQ(sent[3], "<hitbox_event hitbox_id=\"h1\" instance_type=\"character\" instance_id=\"7\" />");
    EXPECT_EQ(sent[4], "<soundtrack_stop_event filename=\"a.ogg\" />");

    // An id with no item set is written as item class 4 with type id -1. The attacker belongs to
    // no machine, hence player_id -1, and the position is the attacker's own spot.
    PickupId nothing(&kit.game);
    link.sendItemDropEvent(attacker, nothing, 2);
    EXPECT_EQ(takeSent(), EventLines{"<item_drop_event character_id=\"" + std::to_string(attacker->getPersonId()) +
                                     "\" item_class=\"4\" item_type_id=\"-1\" target_container_type_id=\"2\" "
                                     "position=\"70 0 90\" player_id=\"-1\" />"});
}

}  // namespace
