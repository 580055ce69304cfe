/*
 * Checks how a faction's settings are written to XML and read back. readSettings parses a text and
 * hands its root element to the faction, and writeSettings prints what the faction adds to an
 * empty document. The tests feed in elements with missing or odd attributes, pin the exact text
 * written, and pass one faction's text to another, which must then write the same text.
 */
#include "tests/factions/FactionStage.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

using TestSupport::FactionStage;

namespace {

// ASSERT_NE needs a void function and leaves only this helper when it fails, so the calling test
// goes on with a faction that has read nothing.
void readSettings(Faction& faction, const std::string& xml) {
    TiXmlDocument document;
    document.Parse(xml.c_str());
    ASSERT_NE(document.RootElement(), nullptr) << xml;
    faction.readSettings(document.RootElement());
}

std::string writeSettings(const Faction& faction) {
    TiXmlDocument document;
    faction.writeSettings(&document);
    TiXmlPrinter printer;
    // Stream printing leaves out indents and line breaks, so the whole document can be compared as
    // one line.
    printer.SetStreamPrinting();
    document.Accept(&printer);
    return printer.Str();
}

}  // namespace

TEST(FactionSettings, EmptyElementKeepsAllButSpawnabilityAndOrders) {
    FactionStage stage;
    Faction& faction = *stage.factions[0];
    // Orders, spawnability, comms and spread are all moved off their starting values, so that a
    // value kept can be told from one reset.
    faction.setAttackStart(stage.block(1, 2));
    faction.setAttackTarget(stage.block(3, 4));
    faction.setSoldierSpawnability(false);
    faction.updateComms(false, false);
    faction.getCommanderSettings().attack_start_spread = 9;
    // Drops whatever the setters above sent, so that the last check sees only what reading sends.
    stage.takeSent();
    readSettings(faction, "<faction/>");
    EXPECT_TRUE(faction.getSoldierSpawnability());
    EXPECT_EQ(faction.getAttackStartBlock(), nullptr);
    EXPECT_EQ(faction.getAttackTargetBlock(), nullptr);
    EXPECT_FALSE(faction.isCommsEnabled());
    EXPECT_TRUE(faction.isActive());
    EXPECT_EQ(faction.getCommanderSettings().attack_start_spread, 9);
    // Set silently.
    EXPECT_TRUE(stage.takeSent().empty());
}

TEST(FactionSettings, AttributeValues) {
    struct Case {
        const char* xml;
        int32_t startSpread;
        bool aiActive;
        bool hasStart;
        bool hasTarget;
    };
    // Numbers are read from the front of the text: "7abc" gives 7, "5.9" gives 5, and "many"
    // leaves the 3 set before. For the orders, "3" has no row, "2 -1" and "40 2" lie outside the
    // 30 by 30 grid, while "29 29" is its last block.
    const Case cases[] = {
        {"<faction attack_start_spread=\"7abc\"/>", 7, true, false, false},
        {"<faction attack_start_spread=\"5.9\"/>", 5, true, false, false},
        {"<faction attack_start_spread=\"many\"/>", 3, true, false, false},
        {"<faction ai_active=\"yes\"/>", 3, false, false, false},
        {"<faction ai_active=\"2\"/>", 3, true, false, false},
        {"<faction attack_start=\"3\" attack_target=\"2 -1\"/>", 3, true, false, false},
        {"<faction attack_start=\"40 2\" attack_target=\"2 x\"/>", 3, true, false, true},
        {"<faction attack_start=\"1 1\" attack_target=\"29 29\"/>", 3, true, true, true},
    };
    for (const Case& c : cases) {
        FactionStage stage;
        Faction& faction = *stage.factions[0];
        // A fresh faction has 2 here, so a 3 afterwards proves that the value was left alone.
        faction.getCommanderSettings().attack_start_spread = 3;
        readSettings(faction, c.xml);
        EXPECT_EQ(faction.getCommanderSettings().attack_start_spread, c.startSpread) << c.xml;
        EXPECT_EQ(faction.getCommanderSettings().ai_active, c.aiActive) << c.xml;
        EXPECT_EQ(faction.getAttackStartBlock() != nullptr, c.hasStart) << c.xml;
        EXPECT_EQ(faction.getAttackTargetBlock() != nullptr, c.hasTarget) << c.xml;
    }
}

TEST(FactionSettings, WrittenInOrderAndReadBackEqual) {
    FactionStage stage;
    Faction& faction = *stage.factions[0];
    // With only the target set, the text shows both forms: "-1 -1" for no order, and column 2, row
    // 7 as "2 7".
    faction.setAttackTarget(stage.block(2, 7));
    const std::string written = writeSettings(faction);
    EXPECT_EQ(written,
              "<faction comms_enabled=\"1\" soldier_spawnability=\"1\" attack_start=\"-1 -1\" "
              "attack_target=\"2 7\" base_defense=\"0.640000\" border_defense=\"0.140000\" ai_active=\"1\" "
              "distribute_defense=\"1\" attack_start_spread=\"2\" attack_target_spread=\"2\" "
              "minimum_squad_size_to_send_to_side_base_attack=\"4\" side_base_attack_probability=\"0.050000\" "
              "attack_break_time=\"-1.000000\" start_attack_break_time=\"-1.000000\" "
              "reduce_border_soldier_count_for_attack_boost=\"10\" reduce_defense_for_final_attack=\"0.100000\" "
              "active=\"1\"><resources name=\"default\" id=\"0\" /></faction>");

    Faction& other = *stage.factions[1];
    CommanderSettings& settings = other.getCommanderSettings();
    // Written with six decimals, this becomes 0.123457, and that is what the reader gets. The
    // texts therefore match although the two floats differ.
    settings.base_defense = 0.123456789f;
    settings.ai_active = false;
    settings.minimum_squad_size_to_send_to_side_base_attack = 6;
    other.setAttackStart(stage.block(0, 29));
    other.setActive(false);
    other.setSoldierSpawnability(false);
    other.updateComms(false, false);
    const std::string otherWritten = writeSettings(other);
    // The reader still has its target at 2 7 from above. The "-1 -1" in this text has to clear it.
    readSettings(faction, otherWritten);
    EXPECT_EQ(writeSettings(faction), otherWritten);
    EXPECT_FLOAT_EQ(faction.getCommanderSettings().base_defense, 0.123457f);
    EXPECT_EQ(faction.getAttackStartBlock(), stage.block(0, 29));
    EXPECT_EQ(faction.getAttackTargetBlock(), nullptr);
}
