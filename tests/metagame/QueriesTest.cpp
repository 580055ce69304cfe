/*
 * Sends make_query commands to the command handler and compares the answers a metagame script
 * would get about factions, bases, players, characters, vehicles, items and saved files. ask()
 * wraps the data elements in a command and returns the one document the link sent. Tests first put
 * soldiers, bases, vehicles or specs into the shared battle, so later queries in a test also see
 * what earlier steps placed. Much of the checking concerns filters: which attribute narrows a
 * list, what a missing or bad value does, and in which order the results come.
 */
#include "metagame/MetaGameCommandHandler.h"

#include "config/SoldierGroup.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/ContentTables.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "items/CallSpec.h"
#include "items/Placement.h"
#include "metagame/ViewText.h"
#include "tests/support/MetaGameBattle.h"
#include "tests/support/TempFolder.h"
#include "world/GenericNode.h"
#include "world/Hitbox.h"
#include "world/ObjectRegistry.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using QueryLines = std::vector<std::string>;

// Block (3, 4) spans x 60 to 80 and z 80 to 100, its centre (70, y, 90).
const Ogre::Vector3 QUERY_SPOT(70.0f, 0.0f, 90.0f);

struct MetaGameQueries : ::testing::Test, TestSupport::MetaGameBattle {
    // Faction 1 is added beside faction 0, so that queries can tell a default faction from a named
    // one.
    MetaGameQueries() { kit.addFaction(1); }
    // The one answer the query sends; empty when it sends none.
    std::string ask(const std::string& body, const std::string& attributes = "") {
        // Earlier answers are dropped first, so the check for at most one document concerns this
        // query alone.
        link.sent.clear();
        TiXmlDocument document;
        // The attributes go on the command itself, where the query id is read, and the body
        // becomes its children.
        document.Parse(("<command class='make_query' " + attributes + ">" + body + "</command>").c_str());
        MetaGameCommandHandler handler;
        handler.setGame(&kit.game);
        handler.handleCommand(*document.RootElement());
        EXPECT_LE(link.sent.size(), 1u);
        return link.sent.empty() ? std::string() : link.sent.front();
    }
    // The ids of the character elements of a characters query.
    QueryLines characterIds(const std::string& data) {
        TiXmlDocument document;
        // The query must be answered, since the root element is used without a check; the status
        // report switch has to be on.
        document.Parse(ask(data).c_str());
        QueryLines ids;
        for (const TiXmlElement* character = document.RootElement()->FirstChildElement("character"); character;
             character = character->NextSiblingElement("character"))
            ids.push_back(character->Attribute("id"));
        return ids;
    }
    static std::string id(const Fighter* soldier) { return std::to_string(soldier->getPersonId()); }
    static std::string id(const VirtualCharacter* soldier) { return std::to_string(soldier->getPerson()->getId()); }
    GovernArea* baseAt(const Ogre::Vector3& position, int32_t owner) {
        GovernArea* base = new GovernArea();
        // The index is the number of bases already present, so it matches the position the base
        // takes in the list below and is reported as its id.
        base->init(&kit.game, int32_t(kit.game.getRegistry().getGovernAreas().size()));
        base->setNames("B", "Bravo");
        base->setKey("bravo");
        base->setCaptureZone(position, Ogre::Vector3(10.0f, 0.0f, 10.0f));
        base->setOwnerId(owner);
        GameTestAccess::governAreas(kit.game).push_back(base);
        return base;
    }
};

TEST_F(MetaGameQueries, AnswersEveryQueryOnceWithWhatItsDataAskInOrder) {
    // A query without data still gets an answer, and a missing id counts as 0.
    EXPECT_EQ(ask(""), "<query_result query_id=\"0\" />");
    const std::string factions =
        "<faction name=\"" + kit.game.getRegistry().getFaction(0)->getSecondName() +
        "\" id=\"0\" attack_start_block=\"-1 -1\" attack_target_block=\"-1 -1\" comms_status=\"1\" "
        "soldier_capacity=\"0\" soldiers=\"0\" /><faction name=\"" +
        kit.game.getRegistry().getFaction(1)->getSecondName() +
        "\" id=\"1\" attack_start_block=\"-1 -1\" attack_target_block=\"-1 -1\" comms_status=\"1\" "
        "soldier_capacity=\"0\" soldiers=\"0\" />";
    // Only data elements with the exact class name answer: "Factions", a data element without a
    // class and the other element are passed over. The two valid ones each add the full list, one
    // after the other.
    EXPECT_EQ(ask("<data class='factions' /><data class='Factions' /><data /><other class='factions' />"
                  "<data class='factions' />",
                  "id='12'"),
              "<query_result query_id=\"12\">" + factions + factions + "</query_result>");

    // A faction that does not exist, and resources of one, answer nothing.
    EXPECT_EQ(ask("<data class='faction' id='7' /><data class='faction' /><data class='resources' weapons='1' />",
                  "id='x'"),
              "<query_result query_id=\"0\" />");

    // Answers travel as status report events, so switching that event off silences queries
    // altogether.
    link.setEventEnabled(META_EVENT_STATUS_REPORT, false);
    EXPECT_EQ(ask("<data class='factions' />"), "");
}

TEST_F(MetaGameQueries, GeneralBasesAndPlayers) {
    kit.game.setPackages({"vanilla", "extra"});
    kit.game.setMapFlipped(true);
    EXPECT_EQ(ask("<data class='general' />"),
              "<query_result query_id=\"0\"><general map=\"" + kit.game.getContent().getMapResourceLocation() +
                  "\" flipped=\"1\" size=\"600\" save_name=\"" + kit.game.getSaveGameName() +
                  "\" online=\"0\" match_winner=\"" + std::to_string(kit.game.getWinnerFactionId()) +
                  "\" match_win_timer=\"-1\" match_over=\"0\"><package name=\"vanilla\" /><package name=\"extra\" />"
                  "</general></query_result>");

    GovernArea* base = baseAt(QUERY_SPOT, 1);
    // The position is the centre of the base's block rather than of its capture zone, and each
    // faction is listed with its force, even at 0.
    EXPECT_EQ(ask("<data class='bases' />"),
              "<query_result query_id=\"0\"><base name=\"Bravo\" owner_id=\"1\" id=\"0\" key=\"bravo\" "
              "center_block=\"3 4\" position=\"" + metaVectorText(kit.game.getBlockGrid().getBlock(3, 4)->getCenter()) +
                  "\" countdown_timer=\"" + metaRealText(base->getCountdown()) +
                  "\" capturable=\"" + std::to_string(base->isCapturable() ? 1 : 0) +
                  "\"><faction id=\"0\" force=\"0\" /><faction id=\"1\" force=\"0\" /></base></query_result>");

    // Machine 1 is left out on purpose: players are listed by machine, and the gap must not
    // produce an element.
    addUser(0, "op");
    addUser(2, "al");
    const std::string players = ask("<data class='players' />");
    EXPECT_NE(players.find("<player name=\"op\" player_id=\"0\""), std::string::npos);
    EXPECT_NE(players.find("<player name=\"al\" player_id=\"2\""), std::string::npos);
    EXPECT_EQ(players.find("player_id=\"1\""), std::string::npos);
}

// The range cases are settled by distance. From (1, 0, 0) the soldier at (70, 90) is about 113
// away, while the virtual one at (130, 130) is about 183 and the edge soldier's block centre about
// 185, so a range of 160 leaves just the first.
TEST_F(MetaGameQueries, CharactersAreFilteredByFactionBlocksAndRange) {
    Fighter* here = soldierAt(QUERY_SPOT);
    Fighter* enemy = soldierAt(QUERY_SPOT, 1);
    Fighter* far = soldierAt(Ogre::Vector3(300.0f, 0.0f, 300.0f));
    Fighter* dead = soldierAt(QUERY_SPOT);
    dead->getPerson()->setDead(true);
    VirtualCharacter* away = virtualAt(Ogre::Vector3(130.0f, 0.0f, 130.0f));
    // Near the search point, but its block's centre (110, 0, 150) is not.
    VirtualCharacter* edge = virtualAt(Ogre::Vector3(101.0f, 0.0f, 141.0f));
    virtualAt(Ogre::Vector3(130.0f, 0.0f, 130.0f), 1);
    (void)enemy;

    // Without faction_id the query means faction 0. The dead soldier is missing, and full soldiers
    // come before virtual ones.
    EXPECT_EQ(characterIds("<data class='characters' />"), (QueryLines{id(here), id(far), id(away), id(edge)}));
    // A range of 0 or below means no range filter. Faction 1 has one full and one virtual soldier.
    EXPECT_EQ(characterIds("<data class='characters' faction_id='1' range='0' />").size(), 2u);
    EXPECT_EQ(characterIds("<data class='characters' range='-3' />").size(), 4u);
    // The edge soldier stands about 8.5 from the search point, but virtual soldiers are measured
    // by their block's centre, (110, 150), which is about 21.2 away: outside 20, inside 31. The
    // other virtual soldier of faction 0 is about 35 away and stays out of both.
    EXPECT_EQ(characterIds("<data class='characters' position='95 0 135' range='20' />"), QueryLines{});
    EXPECT_EQ(characterIds("<data class='characters' position='95 0 135' range='31' />"), QueryLines{id(edge)});
    // Without a position distances count from (1, 0, 0).
    EXPECT_EQ(characterIds("<data class='characters' range='160' />"), (QueryLines{id(here)}));
    // Bad ids are skipped: "x" is no pair, and "40 2" and "-1 3" are off the map, which is 600
    // wide with blocks of 20. Block (6, 6) holds the virtual soldier, yet the full one comes
    // first, so the order follows the soldiers and not the block list.
    EXPECT_EQ(characterIds("<data class='characters'><block id='6 6' /><block id='x' /><block id='40 2' />"
                           "<block id='-1 3' /><block id='3 4' /></data>"),
              (QueryLines{id(here), id(away)}));
    // Only bad block children: no block filter.
    EXPECT_EQ(characterIds("<data class='characters'><block id='99 99' /></data>").size(), 4u);

    const std::string one = ask("<data class='character' id='" + id(here) + "' include_equipment='1' />");
    EXPECT_NE(one.find("<character id=\"" + id(here) + "\" name="), std::string::npos);
    EXPECT_NE(one.find("<item slot="), std::string::npos);
    // An id that is no number, or a missing one, adds no element at all, unlike the element with
    // id -1 that the writer gives for an unknown number.
    EXPECT_EQ(ask("<data class='character' id='none' /><data class='character' />"), "<query_result query_id=\"0\" />");
}

TEST_F(MetaGameQueries, VehiclesByOwnerAndType) {
    Vehicle& unowned = vehicleAt(QUERY_SPOT);
    // The spec has to be in the game's own list as well, for the queries that name a type by its
    // key.
    GameTestAccess::vehicleSpecs(kit.game).push_back(vehicleKit.specs.front().get());
    Vehicle& ours = vehicleAt(QUERY_SPOT, 0);
    Vehicle& theirs = vehicleAt(QUERY_SPOT, 1);
    const std::string listed = "<query_result query_id=\"0\"><vehicle id=\"" + std::to_string(unowned.getId()) +
                               "\" /><vehicle id=\"" + std::to_string(ours.getId()) + "\" /></query_result>";
    // Without faction_id the vehicle placed without an owner is listed together with faction 0's;
    // asking for faction 1 below gives that faction's vehicle alone.
    EXPECT_EQ(ask("<data class='vehicles' />"), listed);
    EXPECT_EQ(ask("<data class='vehicles' key='kit_vehicle' />"), listed);
    // A type or key that fits no vehicle gives an empty answer; it does not lift the filter.
    EXPECT_EQ(ask("<data class='vehicles' type_id='3' />"), "<query_result query_id=\"0\" />");
    EXPECT_EQ(ask("<data class='vehicles' key='tank' />"), "<query_result query_id=\"0\" />");
    EXPECT_EQ(ask("<data class='vehicles' faction_id='1' />"),
              "<query_result query_id=\"0\"><vehicle id=\"" + std::to_string(theirs.getId()) + "\" /></query_result>");

    const std::string one = ask("<data class='vehicle' id='" + std::to_string(theirs.getId()) + "' />");
    // Searching backwards from position 0 can only match at the start, so this checks the
    // beginning of the answer and leaves the exact position value open.
    EXPECT_EQ(one.rfind("<query_result query_id=\"0\"><vehicle id=\"" + std::to_string(theirs.getId()) +
                            "\" type_id=\"0\" key=\"kit_vehicle\" position=\"",
                        0),
              0u)
        << one;
    EXPECT_NE(one.find("owner_id=\"1\""), std::string::npos);
    EXPECT_NE(one.find("block=\"3 4\""), std::string::npos);
    // An unknown vehicle id still gets an element, marked with id -1.
    EXPECT_EQ(ask("<data class='vehicle' id='999' />"), "<query_result query_id=\"0\"><vehicle id=\"-1\" /></query_result>");
    // The spec is owned by vehicleKit, so the game's list gives up its raw pointer before the test
    // ends.
    GameTestAccess::vehicleSpecs(kit.game).clear();
}

TEST_F(MetaGameQueries, HitboxesAndItemContainersReportTheOwnerOfTheirBlocksBase) {
    Hitbox hitbox;
    hitbox.bind(&kit.game.getRegistry(), &kit.game);
    hitbox.setId("h1");
    // The reported position is the middle of this box: (62 + 68) / 2 = 65, 0 and (82 + 88) / 2 =
    // 85.
    hitbox.setExtents(Ogre::AxisAlignedBox(62.0f, -100.0f, 82.0f, 68.0f, 100.0f, 88.0f));
    kit.game.getBlockGrid().getBlock(3, 4)->addHitbox(hitbox);
    // The block keeps its own copy, so the same object can be renamed and used again without
    // changing h1.
    hitbox.setId("h2");
    // The box still lies in block (3, 4), but it is stored in block (10, 10), which has no base.
    // Its owner of -1 shows that the block holding the hitbox decides, not its position.
    kit.game.getBlockGrid().getBlock(10, 10)->addHitbox(hitbox);
    Placement rack;
    // Also in block (10, 10), which spans 200 to 220 both ways, so no faction owns the rack.
    rack.position = Ogre::Vector3(211.0f, 0.0f, 212.0f);
    rack.kind = 1;
    kit.game.getBlockGrid().getBlock(10, 10)->addItemSupplyPoint(rack);
    baseAt(QUERY_SPOT, 1);
    EXPECT_EQ(ask("<data class='hitboxes' />"),
              "<query_result query_id=\"0\"><hitbox id=\"h1\" position=\"65 0 85\" owner_id=\"1\" />"
              "<hitbox id=\"h2\" position=\"65 0 85\" owner_id=\"-1\" /></query_result>");
    EXPECT_EQ(ask("<data class='hitboxes' faction_id='1' />"),
              "<query_result query_id=\"0\"><hitbox id=\"h1\" position=\"65 0 85\" owner_id=\"1\" /></query_result>");
    EXPECT_EQ(ask("<data class='item_containers' />"),
              "<query_result query_id=\"0\"><item_container position=\"211 0 212\" type_id=\"1\" /></query_result>");
    // The rack has no owner, so any faction filter that names a faction drops it; without the
    // filter it was listed above.
    EXPECT_EQ(ask("<data class='item_containers' faction_id='0' />"), "<query_result query_id=\"0\" />");
}

TEST_F(MetaGameQueries, ResourcesOfTheFactionAndDefinitionsByKey) {
    WeaponSpec* rifle = kit.addWeapon("rifle");
    rifle->name = "Rifle";
    GrenadeSpec* grenade = kit.addGrenade("frag");
    grenade->name = "Frag";
    CallSpec call;
    call.key = "mortar";
    call.name = "Mortar";
    GameTestAccess::callSpecs(kit.game).push_back(&call);
    SoldierGroup* group = kit.game.getRegistry().getFaction(0)->getSoldierGroup(0);
    // The resources query reads what this first soldier group may use, so the specs have to be
    // given to the group as well as to the game.
    group->setWeapons({rifle});
    group->setProjectiles({grenade});
    group->setCalls({&call});

    // Grenades and projectiles are the same list under two names. Asked for both, the answer holds
    // it once, as grenades. The order is weapons, grenades, calls, whatever the order of the
    // attributes.
    EXPECT_EQ(ask("<data class='resources' faction_id='0' grenades='1' projectiles='1' calls='1' weapons='1' />"),
              "<query_result query_id=\"0\"><weapon key=\"rifle\" name=\"Rifle\" /><grenade key=\"frag\" "
              "name=\"Frag\" /><call key=\"mortar\" name=\"Mortar\" /></query_result>");
    EXPECT_EQ(ask("<data class='resources' faction_id='0' projectiles='1' />"),
              "<query_result query_id=\"0\"><projectile key=\"frag\" name=\"Frag\" /></query_result>");
    // Here each key is looked up on its own, so frag is reported both as a grenade and as a
    // projectile. Keys that match nothing, like "none" and "tank", are passed over.
    EXPECT_EQ(ask("<data class='resource' call_key='mortar' weapon_key='none' projectile_key='frag' "
                  "grenade_key='frag' vehicle_key='tank' />"),
              "<query_result query_id=\"0\"><grenade key=\"frag\" name=\"Frag\" /><projectile key=\"frag\" "
              "name=\"Frag\" /><call key=\"mortar\" name=\"Mortar\" /></query_result>");

    // A faction without its first soldier group has nothing to tell.
    Faction* bare = new Faction();
    bare->setIndex(2);
    kit.game.getRegistry().addFaction(bare);
    EXPECT_EQ(ask("<data class='resources' faction_id='2' weapons='1' />"), "<query_result query_id=\"0\" />");
    // The call spec is a local of this test, so the game's list must not keep its address.
    GameTestAccess::callSpecs(kit.game).clear();
}

TEST_F(MetaGameQueries, GenericNodesAndSavedData) {
    GenericNode node;
    node.name = "n1";
    node.tag = "spot";
    node.layerName = "marks";
    node.position = QUERY_SPOT;
    node.extent = Ogre::Vector3(1.0f, 2.0f, 3.0f);
    kit.game.addGenericNode(node);
    // The game stored a copy of n1, so changing the node and adding it again gives a second one
    // that shares layer, position and extent.
    node.name = "n2";
    node.tag = "other";
    kit.game.addGenericNode(node);
    // The tag alone picks n1. The orientation was never set and comes out as the identity, w
    // first, and the block follows from the position.
    EXPECT_EQ(ask("<data class='generic_nodes' tag='spot' />"),
              "<query_result query_id=\"0\"><generic_node id=\"n1\" tag=\"spot\" layer_name=\"marks\" "
              "position=\"70 0 90\" orientation=\"1 0 0 0\" extent=\"1 2 3\" block=\"3 4\" /></query_result>");
    // An empty tag does not filter, or n2 with its tag "other" would be missing here.
    EXPECT_NE(ask("<data class='generic_nodes' layer_name='marks' id='n2' tag='' />").find("<generic_node id=\"n2\""),
              std::string::npos);

    // The save folder is looked up relative to the current folder, which this temporary folder
    // becomes.
    TestSupport::TempFolder folder(true);
    const std::string saveFolder = "savegames/" + kit.game.getSaveGameName();
    std::filesystem::create_directories(folder.file(saveFolder));
    // The file is stored as a_b because the slash in the asked name is replaced by an underscore.
    // It holds two root elements, and just the first is copied into the answer.
    folder.write(saveFolder + "/a_b", "<saved x='1'><inner /></saved><second />");
    EXPECT_EQ(ask("<data class='saved_data' filename='a/b' /><data class='saved_data' filename='missing' />"),
              "<query_result query_id=\"0\"><saved x=\"1\"><inner /></saved></query_result>");
    EXPECT_TRUE(capture.contains("loading data at " + saveFolder + "/a_b"));
    // A missing file adds nothing to the answer, but the attempt to load it is still logged.
    EXPECT_TRUE(capture.contains("loading data at " + saveFolder + "/missing"));
}

}  // namespace
