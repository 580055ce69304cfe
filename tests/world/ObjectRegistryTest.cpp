/*
 * Checks the lists of world objects: factions by index, persons by identity and id, bases, weapons
 * and vehicles by id, and how deletion empties the lists. Each test builds a RegistryStage, fills
 * its registry with heap objects and leaves the freeing to the stage's destructor, so an object
 * that has dropped out of its list must be deleted by the test itself. The registry writes into
 * the border table the stage hands it, and the tests read that table directly.
 */
#include "world/ObjectRegistry.h"

#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "items/Weapon.h"
#include "soldiers/Person.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A registry standing alone: no game binds its persons, and the border
// lists are the test's own.
struct RegistryStage {
    std::vector<std::vector<WorldBlock*>> borders;
    // Declared after borders, so it is destroyed first, while the table it points to still exists.
    ObjectRegistry registry{nullptr};

    RegistryStage() { registry.setFactionBorderBlocks(&borders); }

    // Frees what the lists still hold, since the tests add raw pointers. The deletion test has
    // already made three of these calls, so a second call must find nothing left to free.
    ~RegistryStage() {
        registry.deletePersons();
        registry.deleteFactions();
        registry.deleteGovernAreas();
        registry.deleteFreeWeapons();
    }

    Faction* addFaction(int32_t index) {
        Faction* faction = new Faction();
        // The index has to be set before the registry sees the faction, which it appends or swaps
        // in according to that index.
        faction->setIndex(index);
        registry.addFaction(faction);
        return faction;
    }
    GovernArea* addBase(int32_t id) {
        GovernArea* base = new GovernArea();
        base->setId(id);
        // Goes straight into the list with no check of the id, which lets a test list two bases
        // with id 7.
        registry.mutableGovernAreas().push_back(base);
        return base;
    }
};

}  // namespace

TEST(ObjectRegistryTest, FactionsAreFoundByIndexAndEachAddsABorderList) {
    RegistryStage stage;
    Faction* first = stage.addFaction(0);
    Faction* third = stage.addFaction(2);
    EXPECT_EQ(stage.borders.size(), 2u);

    struct Case {
        int32_t index;
        Faction* expected;
    };
    // Indices 0 and 2 sit at list positions 0 and 1, so asking for 1 must give null: the lookup
    // goes by the faction's own index, not by its position.
    const Case cases[] = {{0, first}, {2, third}, {1, nullptr}, {-1, nullptr}, {3, nullptr}};
    for (const Case& c : cases)
        EXPECT_EQ(stage.registry.getFaction(c.index), c.expected) << c.index;

    // A faction of a listed index takes that one's place; the list of
    // border blocks grows all the same.
    Faction* replacement = stage.addFaction(2);
    EXPECT_EQ(stage.registry.getFaction(2), replacement);
    EXPECT_EQ(stage.registry.getFactions().size(), 2u);
    EXPECT_EQ(stage.borders.size(), 3u);
    // The replaced faction is neither listed nor freed by the registry, so the stage's destructor
    // can't reach it.
    delete third;
}

TEST(ObjectRegistryTest, OnlyListedPersonsAreValidAndDeleted) {
    RegistryStage stage;
    Person* first = stage.registry.createPerson();
    Person* second = stage.registry.createPerson();
    // Read now, because first dangles once deletePerson() has run.
    const int32_t firstId = first->getId();
    ASSERT_EQ(stage.registry.getPersons(), (std::vector<Person*>{first, second}));

    EXPECT_EQ(stage.registry.findPerson(second->getId()), second);
    EXPECT_EQ(stage.registry.findPerson(second->getId() + 1), nullptr);
    EXPECT_EQ(stage.registry.findPerson(-1), nullptr);

    Person stranger;
    EXPECT_EQ(stage.registry.getValidPerson(first), first);
    EXPECT_EQ(stage.registry.getValidPerson(&stranger), nullptr);
    EXPECT_EQ(stage.registry.getValidPerson(nullptr), nullptr);
    // The stranger lives on the stack: deleting him would crash.
    stage.registry.deletePerson(&stranger);
    EXPECT_EQ(stage.registry.getPersons().size(), 2u);

    stage.registry.deletePerson(first);
    EXPECT_EQ(stage.registry.getPersons(), (std::vector<Person*>{second}));
    EXPECT_EQ(stage.registry.findPerson(firstId), nullptr);
}

TEST(ObjectRegistryTest, LookupsByIdTakeTheFirstMatchAndSkipEmptyEntries) {
    RegistryStage stage;
    // The null entry comes first, so the search must step over it to reach any base.
    stage.registry.mutableGovernAreas().push_back(nullptr);
    GovernArea* seven = stage.addBase(7);
    stage.addBase(7);
    stage.addBase(3);
    EXPECT_EQ(stage.registry.findGovernArea(7), seven);
    // The list is now null, 7, 7, 3, which puts the base with id 3 at position 3.
    EXPECT_EQ(stage.registry.findGovernArea(3), stage.registry.getGovernAreas()[3]);
    EXPECT_EQ(stage.registry.findGovernArea(4), nullptr);

    // A weapon's sync uid is the next weapon id when it is made.
    const int32_t next = stage.registry.getNextWeaponSyncUid();
    // The constructor takes its id from the registry's weapon counter and advances it by one.
    Weapon* weapon = new Weapon(stage.registry.getIds().weapons);
    EXPECT_EQ(weapon->getId(), next);
    EXPECT_EQ(stage.registry.getNextWeaponSyncUid(), next + 1);
    stage.registry.mutableFreeWeapons().push_back(nullptr);
    stage.registry.mutableFreeWeapons().push_back(weapon);
    EXPECT_EQ(stage.registry.findWeaponBySyncUid(next), weapon);
    EXPECT_EQ(stage.registry.findWeaponBySyncUid(next + 1), nullptr);
    EXPECT_EQ(stage.registry.findVehicle(next), nullptr);
    EXPECT_EQ(stage.registry.findCharacterOfPerson(nullptr), nullptr);
}

TEST(ObjectRegistryTest, DeletionEmptiesTheListsAndLeavesNothingToDeleteTwice) {
    RegistryStage stage;
    stage.registry.createPerson();
    stage.addFaction(0);
    stage.addBase(1);
    stage.registry.deletePersons();
    stage.registry.deleteFactions();
    stage.registry.deleteGovernAreas();
    stage.registry.deleteAiSystem();
    stage.registry.deleteInteraction();
    EXPECT_TRUE(stage.registry.getPersons().empty());
    EXPECT_TRUE(stage.registry.getFactions().empty());
    EXPECT_TRUE(stage.registry.getGovernAreas().empty());
    // The lookup by index must forget the freed faction too, or it would hand out a dangling
    // pointer.
    EXPECT_EQ(stage.registry.getFaction(0), nullptr);
    EXPECT_EQ(stage.registry.getAiSystem(), nullptr);
    EXPECT_EQ(stage.registry.getInteraction(), nullptr);
}
