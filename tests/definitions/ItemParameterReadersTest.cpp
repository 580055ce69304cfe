/*
 * Checks how XML attributes of carried items become drop, throw, stock, price and modifier values,
 * with most attention to what a missing or malformed attribute leaves behind. Some attributes also
 * set a related field unless that has its own attribute, and stock values build on those of a
 * previous item. Readers run with a null game where the element needs neither sounds, icons nor
 * translations. The other cases set up a recording aural manager, a translation or a published
 * icon before reading.
 */
#include "definitions/ItemParameterReaders.h"

#include "core/TextException.h"
#include "definitions/Capacity.h"
#include "definitions/Commonness.h"
#include "definitions/ContentTables.h"
#include "definitions/Modifiers.h"
#include "game/Game.h"
#include "items/ItemDropParameters.h"
#include "items/ItemSpecification.h"
#include "items/ThrowParameters.h"
#include "tests/support/ContentPackage.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/XmlText.h"
#include "tests/support/RecordingAuralManager.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

using TestSupport::ContentPackage;
using TestSupport::EngineRoot;
using TestSupport::LogCapture;
using TestSupport::RecordingAuralManager;
using Xml = TestSupport::XmlText;

TEST(ItemParameterReadersTest, DropParametersPairTheirFields) {
    struct Case {
        const char* xml;
        float radius;
        float visibleHeight;
        float deathFactor;
        float playerDeathFactor;
    };
    // The radius also sets the visible height, and the death factor also sets the player death
    // factor, unless the second field of the pair has its own attribute. The pair that is not
    // mentioned shows its defaults: 0.5 for both factors in the first two rows, 0.2 for radius and
    // height in the last two.
    const Case cases[] = {
        {"<item radius=\"0.5\"/>", 0.5f, 0.5f, 0.5f, 0.5f},
        {"<item radius=\"0.5\" visible_height=\"0.3\"/>", 0.5f, 0.3f, 0.5f, 0.5f},
        {"<item drop_count_factor_on_death=\"0.2\"/>", 0.2f, 0.2f, 0.2f, 0.2f},
        {"<item drop_count_factor_on_death=\"0.2\" drop_count_factor_on_player_death=\"0.9\"/>", 0.2f, 0.2f, 0.2f,
         0.9f},
    };
    for (const Case& c : cases) {
        ItemDropParameters parameters;
        // A null game is enough because none of these items has a sound.
        readItemDropParameters(nullptr, Xml(c.xml).root(), parameters);
        EXPECT_FLOAT_EQ(parameters.radius, c.radius) << c.xml;
        EXPECT_FLOAT_EQ(parameters.visible_height, c.visibleHeight) << c.xml;
        EXPECT_FLOAT_EQ(parameters.drop_count_factor_on_death, c.deathFactor) << c.xml;
        EXPECT_FLOAT_EQ(parameters.drop_count_factor_on_player_death, c.playerDeathFactor) << c.xml;
    }
}

TEST(ItemParameterReadersTest, DropParametersGroundAlignmentAndImpactSounds) {
    Game game{nullptr};
    RecordingAuralManager aural;
    GameTestAccess::auralManager(game) = &aural;
    ItemDropParameters parameters;
    // Switched off beforehand to show that giving on_ground_up turns the alignment on.
    parameters.groundAlign = false;
    readItemDropParameters(&game,
                           Xml("<item on_ground_up=\"1 0 0\" time_to_live_out_in_the_open=\"10\" "
                               "player_death_drop_owner_lock_time=\"5\">"
                               "<sound class=\"impact\" file=\"clank.wav\" priority=\"2\" volume=\"0.4\"/>"
                               "<sound file=\"skipped.wav\"/>"
                               "<sound class=\"impact\" fileref=\"thud.wav\"/></item>")
                               .root(),
                           parameters);
    // Detached before the first fatal assertion, which would leave the test early, and before
    // aural is destroyed, which happens ahead of game.
    GameTestAccess::auralManager(game) = nullptr;
    EXPECT_TRUE(parameters.groundAlign);
    EXPECT_EQ(parameters.on_ground_up, Ogre::Vector3(1, 0, 0));
    EXPECT_FLOAT_EQ(parameters.time_to_live_out_in_the_open, 10.0f);
    EXPECT_FLOAT_EQ(parameters.player_death_drop_owner_lock_time, 5.0f);
    EXPECT_EQ(aural.loaded, (std::vector<std::string>{"clank.wav", "thud.wav"}));
    // A sound without a priority is loaded with 0.
    EXPECT_EQ(aural.priorities, (std::vector<int>{2, 0}));
    // The impact sounds share key 0. The sound without the impact class is not loaded and uses up
    // no id, so thud.wav gets id 1.
    const std::vector<SoundEntry>& sounds = parameters.impactSounds.find(0);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[1].soundId, 1);
    EXPECT_FLOAT_EQ(sounds[0].volume, 0.4f);
    EXPECT_FLOAT_EQ(sounds[1].pitchVariety, -1.0f);
}

TEST(ItemParameterReadersTest, ThrowParametersAndCommonness) {
    ThrowParameters throwing;
    // A value that is not a number leaves the default: max_speed stays 11, just as the unmentioned
    // gravity stays 10.
    readThrowParameters(Xml("<throwable curve_height=\"2\" max_speed=\"x\" tweak_factor=\"1.5\"/>").root(), throwing);
    EXPECT_FLOAT_EQ(throwing.curve_height, 2.0f);
    EXPECT_FLOAT_EQ(throwing.max_speed, 11.0f);
    EXPECT_FLOAT_EQ(throwing.tweak_factor, 1.5f);
    EXPECT_FLOAT_EQ(throwing.gravity, 10.0f);

    Commonness previous;
    previous.checkLevel = 3.0f;
    Commonness commonness;
    // The check level is cumulative: 3 from the previous item plus 2 gives 5. The flag
    // in_stock="true" reads as false, because flags are expected as numbers; leaving the attribute
    // out gives true.
    readStockParameters(Xml("<commonness value=\"2\" in_stock=\"true\" can_respawn_with=\"0\"/>").root(), commonness,
                        &previous);
    EXPECT_FLOAT_EQ(commonness.checkLevel, 5.0f);
    EXPECT_FALSE(commonness.in_stock);
    EXPECT_FALSE(commonness.can_respawn_with);
    Commonness first;
    readStockParameters(Xml("<commonness value=\"2\"/>").root(), first, nullptr);
    EXPECT_FLOAT_EQ(first.checkLevel, 2.0f);
    EXPECT_TRUE(first.in_stock);
    Commonness untouched;
    // Without an element nothing is written, so the level stays at its default 1 and the previous
    // 3 is not added.
    readStockParameters(nullptr, untouched, &previous);
    EXPECT_FLOAT_EQ(untouched.checkLevel, 1.0f);
}

TEST(ItemParameterReadersTest, CharacterStateModifiers) {
    std::vector<CharacterStateModifier> list;
    // A modifier without state attributes is still added and enabled. It maps state 1 to 1 and
    // consumes the item.
    readCharacterStateModifier(Xml("<modifier class=\"projectile_hit_result\"/>").root(), list,
                               "projectile_hit_result");
    readCharacterStateModifier(Xml("<modifier input_character_state=\"death\" output_character_state=\"wound\" "
                                   "consumes_item=\"0\"/>")
                                   .root(),
                               list, "projectile_hit_result");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0].isEnabled());
    EXPECT_EQ(list[0].inputState, 1);
    EXPECT_EQ(list[0].outputState, 1);
    EXPECT_TRUE(list[0].consumesItem());
    // The word "wound" is stored as state 3.
    EXPECT_EQ(list[1].outputState, 3);
    EXPECT_FALSE(list[1].consumesItem());
}

TEST(ItemParameterReadersTest, InventoryPrices) {
    struct Case {
        const char* inventory;
        float buy;
        float sell;
    };
    // A plain price sets both sides, and sell_price then replaces the selling side. A buy_price
    // alone leaves the selling price at its default of 1.
    const Case cases[] = {
        {"<inventory price=\"10\"/>", 10.0f, 10.0f},
        {"<inventory buy_price=\"10\"/>", 10.0f, 1.0f},
        {"<inventory price=\"10\" sell_price=\"4\"/>", 10.0f, 4.0f},
    };
    for (const Case& c : cases) {
        ItemSpecification item;
        readItemParameters(nullptr, Xml(std::string("<weapon>") + c.inventory + "</weapon>").root(), item, "none");
        EXPECT_FLOAT_EQ(item.buyPrice, c.buy) << c.inventory;
        EXPECT_FLOAT_EQ(item.sellPrice, c.sell) << c.inventory;
    }
}

TEST(ItemParameterReadersTest, ItemParametersFillTheItemPart) {
    EngineRoot root;
    ContentPackage package{ContentTables::getSessionResourceGroup()};
    package.write("hud_rifle.png", "");
    package.publish();
    Game game{nullptr};
    // The name attribute is a translation key, so the text has to be loaded before the item is
    // read: "rifle" becomes "Rifle" in name and stays as it is in nameKey.
    TiXmlDocument translation;
    translation.Parse("<translation><text key=\"rifle\" text=\"Rifle\"/></translation>");
    game.readTranslation(translation.RootElement());

    ItemSpecification item;
    readItemParameters(&game,
                       Xml("<weapon name=\"rifle\" key=\"r1\" draggable=\"0\">"
                           "<capacity value=\"2\" source_value=\"1\"/><capacity value=\"3\" source_value=\"1\"/>"
                           "<hud_icon filename=\"hud_rifle.png\"/><inventory encumbrance=\"5\"/></weapon>")
                           .root(),
                       item, ContentTables::getSessionResourceGroup());
    EXPECT_EQ(item.name, "Rifle");
    EXPECT_EQ(item.nameKey, "rifle");
    EXPECT_EQ(item.key, "r1");
    EXPECT_FALSE(item.draggable);
    EXPECT_EQ(item.hudIcon, "hud_rifle.png");
    EXPECT_FLOAT_EQ(item.encumbrance, 5.0f);
    // Two capacities share the source value 1 and the later one wins, giving 3. A lookup at 0.5
    // lies below the lowest level and falls back to the default capacity.
    EXPECT_EQ(item.capacityLevels.lookup(1.0f).value, 3);
    EXPECT_EQ(item.capacityLevels.lookup(0.5f).value, DEFAULT_CAPACITY.value);

    ItemSpecification unnamed;
    // An icon element without a file name is accepted and leaves the icon empty; a missing key
    // attribute leaves "unset key".
    readItemParameters(&game, Xml("<weapon><hud_icon/></weapon>").root(), unnamed,
                       ContentTables::getSessionResourceGroup());
    EXPECT_EQ(unnamed.hudIcon, "");
    EXPECT_EQ(unnamed.key, "unset key");

    LogCapture capture;
    // Unlike an icon without a name, a named icon that is not in the resource group is logged and
    // then throws.
    EXPECT_THROW(readItemParameters(&game, Xml("<weapon><hud_icon file=\"no.png\"/></weapon>").root(), unnamed,
                                    ContentTables::getSessionResourceGroup()),
                 TextException);
    EXPECT_TRUE(capture.contains("CHECK, no.png not found"));
}
