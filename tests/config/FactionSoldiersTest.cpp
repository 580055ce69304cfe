// Soldier groups as the faction elements configure them: starting
// resources, settings, models and their choice, and the group records.

#include "app/Packages.h"
#include "config/CharacterAiSpec.h"
#include "config/CharacterSpec.h"
#include "config/FactionConfigLoader.h"
#include "config/SoldierGroup.h"
#include "core/Log.h"
#include "core/RandomGenerator.h"
#include "core/TextException.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "game/Game.h"
#include "tests/support/DefinitionStock.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ResourceGroup.h"
#include "tests/support/TempFolder.h"
#include "world/ObjectRegistry.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using TestSupport::EngineRoot;
using TestSupport::LogCapture;
using TestSupport::ResourceGroup;
using TestSupport::TempFolder;

namespace {

const std::string PACKAGE = "media/packages/vanilla";

// One faction (index 0, group "default" holding every definition) in a game
// with the weapons w, other and third and the grenade g; fixture files in a
// temporary folder before the package's models and soldier files.
struct FactionSoldiers : ::testing::Test {
    // The definitions are added first, because group 0 is filled from the game's lists and would
    // otherwise start empty.
    FactionSoldiers() {
        TestSupport::addWeapons(game, {"w", "other", "third"});
        TestSupport::addGrenade(game, "g");
        faction = new Faction();
        faction->addSoldierGroup(0, "default");
        faction->getSoldierGroup(0)->setWeapons(GameTestAccess::weaponSpecs(game));
        faction->getSoldierGroup(0)->setProjectiles(GameTestAccess::grenadeSpecs(game));
        game.getRegistry().addFaction(faction);
        loader.setGame(&game);
    }

    void publish() {
        // The old group is released before the new one is built. With a single reset the new group
        // would be constructed while the old one still held the same name.
        resources.reset();
        resources.reset(new ResourceGroup(ContentTables::getSessionResourceGroup(),
                                          {folder.path(), PACKAGE + "/models", PACKAGE + "/factions"}));
    }
    // Parses the faction element and keeps its document alive.
    const TiXmlElement* element(const std::string& text) {
        // Callers get a pointer into the document, so it is stored in the fixture and lives until
        // the test ends. Holding it by pointer keeps it in place when the vector grows.
        documents.emplace_back(new TiXmlDocument());
        documents.back()->Parse(text.c_str());
        EXPECT_FALSE(documents.back()->Error()) << text;
        return documents.back()->RootElement();
    }
    // Publishes first, so files written to the folder just before the call are found. The model
    // counter carries on from one call to the next.
    void readSoldiers(const std::string& text) {
        publish();
        loader.readSoldierGroups(element(text), 0, modelCounter);
    }
    SoldierGroup* group(const std::string& name) {
        const int32_t id = faction->findSoldierGroupId(name);
        EXPECT_GE(id, 0) << name;
        // A missing group is reported by the check above and comes back as null, since that check
        // does not stop the test.
        return id >= 0 ? faction->getSoldierGroup(id) : nullptr;
    }
    std::vector<std::string> weaponKeys(const SoldierGroup* soldierGroup) const {
        std::vector<std::string> keys;
        for (const WeaponSpec* weapon : soldierGroup->getWeapons())
            keys.push_back(weapon->key);
        return keys;
    }
    // Entries are keyed by running total and not by single weight: weights 0.3 and 0.7 give the
    // keys 0.3 and 1.0.
    std::vector<float> keysOf(const AttributeDistribution& distribution) const {
        std::vector<float> keys;
        for (const auto& entry : distribution.getEntries())
            keys.push_back(entry.first);
        return keys;
    }

    LogCapture capture;
    EngineRoot root;
    TempFolder folder;
    std::unique_ptr<ResourceGroup> resources;
    Game game{nullptr};
    // Owned by the game.
    Faction* faction = nullptr;
    FactionConfigLoader loader;
    // Numbers the bodies of the old soldier form: starting at 4, the first one is named soldier4.
    int32_t modelCounter = 0;
    std::vector<std::unique_ptr<TiXmlDocument>> documents;
};

const std::vector<std::string> W_OTHER = {"w", "other"};

// Changes made to the faction's resources land in group 0, and groups read later start from that
// result. So the resources have to be loaded before the soldiers.
TEST_F(FactionSoldiers, FactionResourcesBecomeEveryGroupsStart) {
    folder.write("extra.resources", "<resources><weapon key=\"third\" /><weapon key=\"nope\" /></resources>");
    publish();
    // The first element clears the weapons and adds w and other. The second adds third from its
    // file, where the unknown key nope is skipped, then disables third itself and names w again,
    // which adds no duplicate. That leaves w and other; in the opposite order third would have
    // stayed.
    loader.loadFactionResourcesElement(element("<faction>"
                                               "<resources clear_weapons=\"1\"><weapon key=\"w\" />"
                                               "<weapon key=\"other\" /></resources>"
                                               "<resources file=\"extra.resources\"><weapon key=\"third\" "
                                               "enabled=\"0\" /><weapon key=\"w\" /></resources>"
                                               "</faction>"),
                                       0);
    SoldierGroup* base = faction->getSoldierGroup(0);
    // The file's changes come first, then the element's own.
    EXPECT_EQ(weaponKeys(base), W_OTHER);
    // The attribute clear_weapons empties only the weapons, so the grenade is still there.
    EXPECT_EQ(base->getProjectiles().size(), 1u);
    // No attribute_config was given, so these are the default distributions.
    EXPECT_EQ(keysOf(base->getRpDistribution()), (std::vector<float>{0.3f, 1.0f}));
    EXPECT_EQ(keysOf(base->getXpDistribution()), (std::vector<float>{1.0f}));

    readSoldiers("<faction><soldier name=\"b\"><model file=\"soldier.xml\" /></soldier></faction>");
    EXPECT_EQ(weaponKeys(group("b")), W_OTHER);
}

TEST_F(FactionSoldiers, ResourcesFileWithoutResourcesStops) {
    folder.write("broken.resources", "<weapon key=\"w\" />");
    publish();
    // A file whose root is not a resources element throws, whereas an unknown key inside a valid
    // file is merely skipped.
    EXPECT_THROW(loader.loadFactionResourcesElement(
                     element("<faction><resources file=\"broken.resources\" /></faction>"), 0),
                 TextException);
    EXPECT_TRUE(capture.contains("CHECK: resources element not found"));
}

TEST_F(FactionSoldiers, SettingsOfASoldierElement) {
    // Mixes valid settings with ones that fall back: a negative spawn score, an rp limit too large
    // for a float, and an unknown item class.
    readSoldiers("<faction><soldier name=\"a\" spawn_score=\"-1\" squad_member_xp_cost=\"0.2\" max_xp=\"4\""
                 " max_rp=\"1e39\">"
                 "<model file=\"soldier.xml\" />"
                 "<item_class_existence_config>"
                 "<item_class_existence class=\"carry_item\" probability=\"0.5\" />"
                 "<item_class_existence class=\"carry_item\" slot=\"1\" probability=\"0.25\" />"
                 "<item_class_existence class=\"banana\" slot=\"1\" probability=\"0.125\" />"
                 "</item_class_existence_config>"
                 "<attribute_config><attribute weight=\"2\" min=\"1\" max=\"2\" /></attribute_config>"
                 "<attribute_config><attribute weight=\"3\" /></attribute_config>"
                 "</soldier></faction>");
    const SoldierGroup* a = group("a");
    // The negative score is not kept; the group ends with a score of 1.
    EXPECT_EQ(a->getSpawnScore(), 1.0f);
    EXPECT_FLOAT_EQ(a->getSquadMemberXpCost(), 0.2f);
    EXPECT_EQ(a->getMaxXp(), 4.0f);
    // Beyond a float's range counts as absent.
    EXPECT_EQ(a->getMaxRp(), -1.0f);
    // The carry_item entry without a slot sets the backpack chance and creates no entry in the
    // slot map, which is why key 3 is absent below. With slot 1 the same class is stored under key
    // 4.
    EXPECT_EQ(a->getBackpackItemProbability(), 0.5f);
    EXPECT_EQ(a->getItemClassExistence().at(4), 0.25f);
    // The unknown class is not rejected: its chance lands under key 0, even though the element
    // says slot 1.
    EXPECT_EQ(a->getItemClassExistence().at(0), 0.125f);
    EXPECT_EQ(a->getItemClassExistence().count(3), 0u);
    // Both rp configurations add up; the xp distribution is left alone.
    EXPECT_EQ(keysOf(a->getRpDistribution()), (std::vector<float>{2.0f, 5.0f}));
    EXPECT_TRUE(a->getXpDistribution().getEntries().empty());
    // No character element: the built-in specification; the AI one is new.
    EXPECT_FALSE(a->hasCharacterSpec());
    EXPECT_EQ(a->getCharacterSpec(), getDefaultCharacterSpec());
    // The group gets an AI specification even though the element has no ai child.
    EXPECT_NE(a->getCharacterAiSpec(), nullptr);
}

TEST_F(FactionSoldiers, SpawnScoresWeighTheChoiceOfGroup) {
    readSoldiers("<faction>"
                 "<soldier name=\"a\" spawn_score=\"0\"><model file=\"soldier.xml\" /></soldier>"
                 "<soldier name=\"b\" spawn_score=\"3\"><model file=\"soldier.xml\" />"
                 "<character file=\"soldier_character.xml\" /><ai file=\"soldier_ai.xml\" /></soldier>"
                 "</faction>");
    // Each group stores the running total of the scores up to and including itself: 1 for default,
    // still 1 for a with its score of 0, and 4 for b.
    EXPECT_EQ(faction->getSoldierGroup(0)->getSpawnScoreSum(), 1.0f);
    EXPECT_EQ(group("a")->getSpawnScoreSum(), 1.0f);
    EXPECT_EQ(group("b")->getSpawnScoreSum(), 4.0f);
    EXPECT_TRUE(group("b")->hasCharacterSpec());
    // The value comes from the package's soldier_ai.xml, so this shows that the file was read.
    EXPECT_EQ(group("b")->getCharacterAiSpec()->GUARD_STEPS, 3);
    // Group "default" is drawn but has no body to give.
    EXPECT_TRUE(capture.containsText("WARNING, soldier group default of faction 0"));
    // The fixed seed makes the 400 draws repeatable.
    seedRandom(7);
    int32_t picks[2] = {0, 0};
    for (int32_t i = 0; i < 400; ++i) {
        const SoldierGroup* picked = faction->pickSoldierGroup();
        // Group a adds nothing to the total, so no draw may land on it.
        ASSERT_NE(picked, group("a"));
        // Slot 1 counts b and slot 0 the rest, which can only be group default. With 3 of 4
        // shares, b should come up about 300 times.
        ++picks[picked == group("b") ? 1 : 0];
    }
    EXPECT_GT(picks[1], picks[0]);
}

TEST_F(FactionSoldiers, ModelsChosenByEquipmentAndRank) {
    // Five models are given and the fourth is left out, because its requirement names an item that
    // is not loaded. The fifth is kept, so the later indexes are 0 to 3 with the fifth element at
    // 3.
    readSoldiers("<faction><soldier name=\"m\">"
                 "<model file=\"soldier.xml\"><requirement class=\"grenade\" key=\"g\" />"
                 "<requirement class=\"rank\" range=\"0.4 0.6\" /></model>"
                 "<model file=\"soldier.xml\"><requirement key=\"w\" slot=\"0\" /></model>"
                 "<model file=\"soldier.xml\" />"
                 "<model file=\"soldier.xml\"><requirement key=\"nope\" /></model>"
                 "<model file=\"soldier.xml\"><requirement class=\"weapon\" key=\"w\" slot=\"2\" />"
                 "<requirement key=\"other\" slot=\"1\" /></model>"
                 "</soldier></faction>");
    EXPECT_TRUE(capture.contains("item nope not loaded, skipping model soldier.xml"));
    EXPECT_TRUE(capture.contains("WARNING, something went wrong when reading soldier model requirements"));
    const SoldierGroup* m = group("m");
    ASSERT_EQ(m->getModels().size(), 4u);
    // The name is the word soldier followed by the file name, hence the doubled word.
    EXPECT_EQ(m->getModels()[0].name, "soldiersoldier.xml");
    // Each slot holds the index of the required definition, with -1 for no requirement. The
    // grenade g has index 0 and lands in slot 2 without the element naming a slot.
    EXPECT_EQ(m->getModels()[0].slotRequirements, (std::vector<int32_t>{-1, -1, 0, -1, -1}));
    EXPECT_EQ(m->getModels()[0].rankLow, 0.4f);
    EXPECT_EQ(m->getModels()[1].slotRequirements, (std::vector<int32_t>{0, -1, -1, -1, -1}));
    EXPECT_TRUE(game.getContent().getModels().count("soldiersoldier.xml"));

    struct Case {
        std::vector<int32_t> slots;
        float authority;
        int32_t model;
    };
    // Holding w and g at 0.5, models 0, 1 and 2 all fit and the one with the most requirements
    // wins. The rank range includes its upper end, so 0.6 still gives model 0. At 0.7 only the w
    // requirement and the plain model are left, and model 1 wins. With weapon 1 in the first slot
    // only the plain model 2 fits.
    const Case cases[] = {{{0, -1, 0, -1, -1}, 0.5f, 0},
                          {{0, -1, 0, -1, -1}, 0.6f, 0},
                          {{0, -1, 0, -1, -1}, 0.7f, 1},
                          {{1, -1, -1, -1, -1}, 0.5f, 2}};
    for (const Case& c : cases) {
        // Choosing a model consumes a random number, so each case is repeated to show that the
        // draw does not change these results.
        for (int32_t i = 0; i < 8; ++i)
            EXPECT_EQ(m->chooseModel(c.slots, c.authority), c.model) << c.authority;
    }
    // One draw per call, also when no model fits.
    for (const SoldierGroup* chooser : {m, static_cast<const SoldierGroup*>(faction->getSoldierGroup(0))}) {
        // Compares the next number after chooseModel with the next number after one plain draw
        // from the same seed. They agree when the call used up one number, which keeps the random
        // sequence the same whether or not the group has models.
        seedRandom(11);
        chooser->chooseModel(cases[0].slots, 0.5f);
        const int32_t after = randomInt();
        seedRandom(11);
        randomInt();
        EXPECT_EQ(randomInt(), after);
    }
    // A group without models answers 0, the same number as a valid first model, so callers cannot
    // tell the two apart by the result.
    EXPECT_EQ(faction->getSoldierGroup(0)->chooseModel(cases[0].slots, 0.5f), 0);
}

TEST_F(FactionSoldiers, CopyFromTakesTheSourceAndAddsItsOwn) {
    readSoldiers("<faction>"
                 "<soldier name=\"a\" spawn_score=\"2\" max_rp=\"9\"><model file=\"soldier.xml\" />"
                 "<character file=\"soldier_character.xml\" />"
                 "<resources clear_weapons=\"1\"><weapon key=\"third\" /></resources></soldier>"
                 "<soldier name=\"b\" copy_from=\"a\"><model file=\"soldier.xml\">"
                 "<requirement key=\"w\" /></model></soldier>"
                 "</faction>");
    const SoldierGroup* a = group("a");
    const SoldierGroup* b = group("b");
    EXPECT_EQ(b->getName(), "b");
    EXPECT_NE(b->getId(), a->getId());
    // The copied model comes first and the group's own is added after it, so the source's model
    // indexes stay valid in the copy.
    EXPECT_EQ(b->getModels().size(), 2u);
    EXPECT_EQ(b->getSpawnScore(), 2.0f);
    EXPECT_EQ(b->getMaxRp(), 9.0f);
    // Group b has no resources element and takes the reduced list of a, not the full list of group
    // 0.
    EXPECT_EQ(weaponKeys(b), (std::vector<std::string>{"third"}));
    ASSERT_TRUE(b->hasCharacterSpec());
    // The specification is a separate object with the same values, so changing one group's does
    // not touch the other's.
    EXPECT_NE(b->getCharacterSpec(), a->getCharacterSpec());
    EXPECT_EQ(b->getCharacterSpec()->celebratingAnimationId, a->getCharacterSpec()->celebratingAnimationId);
    // The copied distributions, then the defaults after them.
    EXPECT_EQ(keysOf(b->getRpDistribution()), (std::vector<float>{0.3f, 1.0f, 1.3f, 2.0f}));
}

TEST_F(FactionSoldiers, CopyFromAGroupReadLaterStops) {
    // Groups are read in document order and copy_from only finds those already read, so a source
    // has to stand before its copies.
    EXPECT_THROW(readSoldiers("<faction><soldier name=\"b\" copy_from=\"a\" /><soldier name=\"a\" /></faction>"),
                 TextException);
    EXPECT_TRUE(capture.contains("ERROR, couldn't find soldier group with name a"));
}

TEST_F(FactionSoldiers, OldFormModelsGoToGroupDefault) {
    // Starts above zero to show that the names continue from the counter passed in.
    modelCounter = 4;
    readSoldiers("<faction><soldier file=\"soldier.xml\" /><soldier file=\"soldier.xml\" name=\"x\" />"
                 "<soldier file=\"missing.xml\" name=\"y\" /></faction>");
    // The two bodies that load take the numbers 4 and 5. The missing file uses up no number, so
    // the counter ends at 6 and not 7.
    EXPECT_EQ(modelCounter, 6);
    // With a file attribute on the soldier element itself, the name does not create a group, so x
    // and y do not appear.
    EXPECT_EQ(faction->getSoldierGroups().size(), 1u);
    const SoldierGroup* base = faction->getSoldierGroup(0);
    ASSERT_EQ(base->getModels().size(), 2u);
    EXPECT_EQ(base->getModels()[0].name, "soldier4");
    EXPECT_EQ(base->getModels()[1].name, "soldier5");
    EXPECT_TRUE(base->hasCharacterSpec());
    EXPECT_NE(base->getCharacterAiSpec(), nullptr);
    EXPECT_EQ(base->getSpawnScoreSum(), 1.0f);
}

TEST(SoldierGroup, ResourcesWrittenAreReadBack) {
    Game game(nullptr);
    TestSupport::addWeapons(game, {"w", "", "v"});
    std::vector<WeaponSpec*>& weapons = GameTestAccess::weaponSpecs(game);
    SoldierGroup written(3, "medic");
    // The list is out of definition order and has the keyless weapon in the middle, so both the
    // order and the gap can be checked after reading.
    written.setWeapons({weapons[2], weapons[1], weapons[0]});
    TiXmlElement parent("faction");
    written.writeResources(&parent);
    const TiXmlElement* element = parent.FirstChildElement("resources");
    ASSERT_NE(element, nullptr);
    EXPECT_STREQ(element->Attribute("name"), "medic");
    EXPECT_STREQ(element->Attribute("id"), "3");

    SoldierGroup read(3, "medic");
    // Starts with a weapon that the saved element does not mention. It is gone after reading, so
    // reading replaces the list and does not add to it.
    read.setWeapons({weapons[1]});
    read.readResources(element, &game.getContent());
    // The keyless definition cannot be written, so it is not read back.
    EXPECT_EQ(read.getWeapons(), (std::vector<WeaponSpec*>{weapons[2], weapons[0]}));
    // A null element changes nothing, so a save without resources keeps the group's current ones.
    read.readResources(nullptr, &game.getContent());
    EXPECT_EQ(read.getWeapons().size(), 2u);
}

TEST(SoldierGroup, RandomNames) {
    SoldierGroup group(0, "default");
    seedRandom(3);
    EXPECT_EQ(group.pickRandomName(), "");
    // With no names at all the result is empty and no random number is used: the next number is
    // the same as the first one after seeding.
    const int32_t next = randomInt();
    seedRandom(3);
    EXPECT_EQ(randomInt(), next);

    group.setNames({}, {"Stone"});
    EXPECT_EQ(group.pickRandomName(), "Stone");
    // An empty first name, which a blank line in a names file produces, must not leave a space in
    // front of the last name.
    group.setNames({""}, {"Stone"});
    EXPECT_EQ(group.pickRandomName(), "Stone");
    group.setNames({"Ann"}, {"Stone"});
    EXPECT_EQ(group.pickRandomName(), "Ann Stone");
}

TEST(SoldierGroup, AttributeDistribution) {
    AttributeDistribution distribution;
    seedRandom(5);
    // An empty distribution gives 0 and draws no random number, as the repeated seed below shows.
    EXPECT_EQ(distribution.pick(), 0.0f);
    const int32_t next = randomInt();
    seedRandom(5);
    EXPECT_EQ(randomInt(), next);

    distribution.add(0.3f, 80.0f, 300.0f);
    distribution.add(0.7f, 0.0f, 0.0f);
    // The zero weight leaves the running total at 1.0, so this entry gets the same key as the one
    // before and replaces it. That leaves two entries, with the range 5 to 5 under 1.0.
    distribution.add(0.0f, 5.0f, 5.0f);
    ASSERT_EQ(distribution.getEntries().size(), 2u);
    EXPECT_EQ(distribution.getEntries().begin()->first, 0.3f);
    EXPECT_EQ(distribution.getEntries().rbegin()->first, 1.0f);
    EXPECT_EQ(distribution.getEntries().rbegin()->second.min, 5.0f);
    for (int32_t i = 0; i < 50; ++i) {
        const float value = distribution.pick();
        // A draw falls either in the range from 80 to 300 or on exactly 5. A value of 0 would mean
        // that the replaced entry was still in use.
        EXPECT_TRUE(value == 5.0f || (value >= 80.0f && value < 300.0f)) << value;
    }
}

TEST(LobbyFactions, ResourcesAndSoldierGroupsLoadCleanly) {
    LogCapture capture;
    EngineRoot root;
    ResourceGroup resources(ContentTables::getSessionResourceGroup(),
                            {PACKAGE + "/maps/lobby", PACKAGE + "/models", PACKAGE + "/factions", PACKAGE + "/names"});
    Game game(nullptr);
    // The game gets stand-alone definitions under keys the package uses, so the package's weapon
    // files need not be loaded. Their order matters: rifle.weapon is index 0 and pickup_gun index
    // 1 in the model choices at the end.
    TestSupport::addWeapons(game, {"rifle.weapon", "pickup_gun"});
    TestSupport::addGrenade(game, "hand_grenade.projectile");

    TiXmlDocument document;
    ASSERT_TRUE(document.LoadFile((PACKAGE + "/maps/lobby/map_config.xml").c_str()));
    // Owned by the game.
    std::vector<Faction*> factions;
    // These point into the document above, which therefore has to outlive the loading loop.
    std::vector<const TiXmlElement*> elements;
    for (const TiXmlElement* element = document.RootElement()->FirstChildElement("faction"); element;
         element = element->NextSiblingElement("faction")) {
        factions.push_back(new Faction());
        // The index is the element's position, and the loader is called with that same number
        // below, so elements and factions have to stay in step.
        factions.back()->setIndex(int32_t(elements.size()));
        SoldierGroup* base = factions.back()->addSoldierGroup(0, "default");
        base->setWeapons(GameTestAccess::weaponSpecs(game));
        base->setProjectiles(GameTestAccess::grenadeSpecs(game));
        game.getRegistry().addFaction(factions.back());
        elements.push_back(element);
    }
    // Stops the test if the count differs, since the loop below uses two fixed indexes.
    ASSERT_EQ(elements.size(), 2u);

    FactionConfigLoader loader;
    loader.setGame(&game);
    // One counter serves both factions, because bodies of the old form are named after it and
    // restarting it would give the same names twice.
    int32_t modelCounter = 0;
    for (int32_t index = 0; index < 2; ++index) {
        // A faction element either holds its content or refers to a file, and the two kinds are
        // read through different calls. Either way the resources come first, so that the groups
        // read after them start with the right items.
        const std::string file = getAttribute(elements[size_t(index)], "file");
        const std::string path = file.empty() ? "" : findResourcePath(file, ContentTables::getSessionResourceGroup());
        if (file.empty())
            loader.loadFactionResourcesElement(elements[size_t(index)], index);
        else
            loader.loadFactionResources(path, index);
        if (file.empty())
            loader.readSoldierGroups(elements[size_t(index)], index, modelCounter);
        else
            loader.loadFactionSoldiers(path, index, modelCounter);
    }
    for (const std::string& line : capture.lines()) {
        for (const char* severity : {"CHECK", "ERROR", "WARNING"})
            EXPECT_EQ(line.find(severity), std::string::npos) << line;
    }

    for (const auto& faction : factions) {
        const SoldierGroup* base = faction->getSoldierGroup(0);
        // In both factions group 0 has no share in the draw and no models; it only serves as the
        // base for the named groups.
        EXPECT_EQ(base->getSpawnScore(), 0.0f);
        EXPECT_TRUE(base->getModels().empty());
        const SoldierGroup* rifleman = faction->getSoldierGroup(faction->findSoldierGroupId("rifleman"));
        // Group 0 was given two weapons, so a single one here shows that the package's resources
        // took pickup_gun away.
        ASSERT_EQ(rifleman->getWeapons().size(), 1u);
        EXPECT_EQ(rifleman->getWeapons()[0]->key, "rifle.weapon");
        EXPECT_EQ(rifleman->getProjectiles().size(), 1u);
        EXPECT_TRUE(rifleman->hasCharacterSpec());
        EXPECT_NE(rifleman->getCharacterAiSpec(), nullptr);
        EXPECT_FALSE(rifleman->getModels().empty());
        // The last group's running total is the sum of all scores in the faction.
        EXPECT_EQ(faction->getSoldierGroups().rbegin()->second->getSpawnScoreSum(),
                  faction->getIndex() == 0 ? 3.0f : 4.0f);
    }
    // The first faction dresses riflemen holding the rifle in the first body.
    const SoldierGroup* rifleman = factions[0]->getSoldierGroup(factions[0]->findSoldierGroupId("rifleman"));
    EXPECT_EQ(rifleman->chooseModel({0, -1, -1, -1, -1}, 0.2f), 0);
    // Weapon index 1 is pickup_gun, so the rifle requirement of the first body fails and the
    // second is chosen.
    EXPECT_EQ(rifleman->chooseModel({1, -1, -1, -1, -1}, 0.2f), 1);
}

}  // namespace
