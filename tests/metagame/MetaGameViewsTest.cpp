/*
 * Checks the text form of numbers and the XML elements that describe players and characters to a
 * metagame script. The fixture sets up users and soldiers in a battle, calls the element writers
 * and prints the result as one line, which is compared as a whole so that attribute order counts
 * too. Values the battle decides, such as ids, colours and aim targets, are read back from the
 * game for the expected text.
 */
#include "metagame/CharacterElement.h"
#include "metagame/PlayerElement.h"
#include "metagame/ViewText.h"

#include "network/Server.h"
#include "tests/support/MetaGameBattle.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Lies in block (3, 4), which is what the block attribute below expects.
const Ogre::Vector3 VIEW_SPOT(70.0f, 0.0f, 90.0f);

// Stream printing leaves out line breaks and indentation, so an element can be compared with a
// plain string.
std::string viewText(const TiXmlElement& element) {
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    element.Accept(&printer);
    return printer.Str();
}

struct MetaGameViews : ::testing::Test, TestSupport::MetaGameBattle {
    std::string player(int32_t machineId) {
        TiXmlElement element("player");
        // The machine id is also the index into the users' init data, so addUser() must have been
        // called for that machine first.
        writePlayerElement(element, kit.game, kit.game.getUserInitData()[size_t(machineId)], machineId);
        return viewText(element);
    }
    std::string character(int32_t id, bool equipment) {
        TiXmlElement element("character");
        writeCharacterElement(element, kit.game.getRegistry(), kit.game.getBlockGrid(), id, equipment);
        return viewText(element);
    }
    std::string colour(int32_t machineId) { return metaColourText(kit.game.getChatColour(machineId, true)); }
};

TEST(MetaGameViewText, RealsHaveSixSignificantDigitsInTheShortestForm) {
    EXPECT_EQ(metaRealText(1.5f), "1.5");
    EXPECT_EQ(metaRealText(100.0f), "100");
    // One million has seven digits before the point, more than the six kept, so it switches to the
    // exponent form.
    EXPECT_EQ(metaRealText(1000000.0f), "1e+06");
    EXPECT_EQ(metaVectorText(Ogre::Vector3(0.25f, -3.0f, 12.125f)), "0.25 -3 12.125");
    // Ogre's constructor takes w first, and the text keeps that order: w x y z.
    EXPECT_EQ(metaQuaternionText(Ogre::Quaternion(1.0f, 0.0f, 0.5f, 0.0f)), "1 0 0.5 0");
}

TEST_F(MetaGameViews, PlayerAttributesComeInOrderAndTheSoldierOnlyWhenThereIsOne) {
    Fighter* soldier = soldierAt(VIEW_SPOT);
    addUser(0, "abc");
    addUser(1, "abc", soldier);
    // Only the low 32 bits go into sid: 0x100000007 is reported as ID7.
    GameTestAccess::userInitData(kit.game)[1].platform_id = 0x100000007ull;
    GameTestAccess::userInitData(kit.game)[1].faction_id = 1;
    EXPECT_EQ(player(0), "<player name=\"abc\" player_id=\"0\" faction_id=\"0\" profile_hash=\"ID193485963\" "
                         "sid=\"ID0\" color=\"" + colour(0) + "\" />");
    EXPECT_EQ(player(1), "<player name=\"abc\" player_id=\"1\" faction_id=\"1\" profile_hash=\"ID193485963\" "
                         "sid=\"ID7\" color=\"" + colour(1) + "\" character_id=\"" +
                             std::to_string(soldier->getPersonId()) + "\" aim_target=\"" +
                             metaVectorText(soldier->getAimTarget()) + "\" />");

    // On a server a machine no peer has gives an empty address.
    auto* server = new Network::Server(0, 2, true);
    GameTestAccess::networkHost(kit.game) = server;
    EXPECT_EQ(player(0), "<player name=\"abc\" player_id=\"0\" faction_id=\"0\" profile_hash=\"ID193485963\" "
                         "sid=\"ID0\" color=\"" + colour(0) + "\" ip=\"\" port=\"0\" />");
    // The game must let go of the server before it is deleted, or it would keep a dangling
    // pointer.
    GameTestAccess::networkHost(kit.game) = nullptr;
    delete server;
}

TEST_F(MetaGameViews, CharacterElementTellsFullVirtualAndUnknownSoldiersApart) {
    Fighter* soldier = soldierAt(VIEW_SPOT, 1);
    soldier->getPerson()->setName("Kim");
    soldier->getPerson()->setJobPoints(2.5f);
    soldier->getPerson()->setDead(true);
    const std::string id = std::to_string(soldier->getPersonId());
    // For a full soldier the dead flag is compared with the soldier's own isDead(), position and
    // xp also come from the soldier, and rp shows the job points set on the person.
    EXPECT_EQ(character(soldier->getPersonId(), false),
              "<character id=\"" + id + "\" name=\"Kim\" position=\"" + metaVectorText(soldier->getPosition()) +
                  "\" block=\"3 4\" dead=\"" + std::to_string(soldier->isDead() ? 1 : 0) + "\" wounded=\"0\" "
                  "faction_id=\"1\" xp=\"" + metaRealText(soldier->getAuthority()) +
                  "\" rp=\"2.5\" leader=\"0\" player_id=\"-1\" />");

    VirtualCharacter* away = virtualAt(Ogre::Vector3(300.5f, 0.0f, 410.0f), 2);
    away->getPerson()->setName("Lee");
    away->getPerson()->setDead(true);
    const int32_t awayId = away->getPerson()->getId();
    EXPECT_EQ(findVirtualCharacterByPersonId(kit.game.getBlockGrid(), awayId), away);
    EXPECT_EQ(findVirtualCharacterByPersonId(kit.game.getBlockGrid(), soldier->getPersonId()), nullptr);
    // A virtual soldier has no block and no leader attribute. Its dead flag and xp come from the
    // person, since there is no full soldier to ask.
    EXPECT_EQ(character(awayId, false),
              "<character id=\"" + std::to_string(awayId) + "\" name=\"Lee\" position=\"300.5 0 410\" dead=\"1\" "
              "wounded=\"0\" faction_id=\"2\" xp=\"" + metaRealText(away->getPerson()->getAuthority()) +
                  "\" rp=\"0\" player_id=\"-1\" />");

    // An unknown id still gives an element, with -1 as its id and nothing else, even though
    // equipment was asked for.
    EXPECT_EQ(character(9999, true), "<character id=\"-1\" />");

    // Equipment: one item per slot.
    TiXmlElement equipped("character");
    writeCharacterElement(equipped, kit.game.getRegistry(), kit.game.getBlockGrid(), awayId, true);
    int items = 0;
    // Walks the item children alone and checks that each one names its slot, index, amount and
    // key.
    for (const TiXmlElement* item = equipped.FirstChildElement("item"); item; item = item->NextSiblingElement("item")) {
        ++items;
        for (const char* attribute : {"slot", "index", "amount", "key"})
            EXPECT_NE(item->Attribute(attribute), nullptr) << attribute;
    }
    EXPECT_EQ(items, 5);
}

}  // namespace
