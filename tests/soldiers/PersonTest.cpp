/*
 * Checks a person's orders, item slots, squad limits and load, then its saved XML and binary
 * forms. The squad and capacity tests change authority and read the values that follow from it.
 * The saving tests write one person, read the result into another and compare; for the binary
 * form, equal bytes stand for equal persons. Input that cannot be right must be corrected or
 * refused with a log line, and a refused binary record must leave the reading person as it was.
 */
#include "soldiers/Person.h"

#include "config/SoldierGroup.h"
#include "core/BinaryStream.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "tests/support/Fuzz.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoldierKit.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <sstream>
#include <string>

using TestSupport::LogCapture;
using TestSupport::SoldierKit;

namespace {

// Gives the whole binary form as a string, zero bytes included, so tests can compare persons,
// measure the length or change bytes at known places.
std::string bytesOf(const Person& person) {
    std::ostringstream out;
    person.serialize(out);
    return out.str();
}

// The element returned belongs to the document, so the caller has to keep the document alive while
// using it. It is the first "person" in there, which is why a second save needs a document of its
// own.
const TiXmlElement* savedElement(const Person& person, TiXmlDocument& document) {
    person.saveXml(&document);
    return document.FirstChildElement("person");
}

TEST(PersonTest, FreshPersonAndItsOrders) {
    SoldierKit kit;
    Person* person = kit.game.getRegistry().createPerson();
    EXPECT_EQ(person->getName(), "unnamed");
    EXPECT_EQ(person->getOrderClass(), 1);
    EXPECT_EQ(person->getSquadSizeSetting(), -1);
    EXPECT_EQ(person->getPrimaryWeaponIndex(), -1);
    EXPECT_EQ(kit.game.getRegistry().getPersons().back(), person);

    // The backpack takes 255 entries and refuses the next one, reporting it through the return
    // value.
    for (int32_t i = 0; i < 255; ++i)
        ASSERT_TRUE(person->getBackpack().add(ItemKey(0, 0)));
    EXPECT_FALSE(person->getBackpack().add(ItemKey(0, 0)));

    // The height of 5.0 is dropped from the target: a move order is kept on the ground plane with
    // y at 0.
    person->orderMove(Ogre::Vector3(3.0f, 5.0f, 4.0f), 2);
    EXPECT_TRUE(person->hasMoveOrder());
    EXPECT_EQ(person->getOrderTarget(), Ogre::Vector3(3.0f, 0.0f, 4.0f));
    person->orderHold();
    EXPECT_FALSE(person->hasMoveOrder());
    EXPECT_EQ(person->getOrderClass(), 1);

    // Deleting the person through the registry empties handles still held elsewhere. The plain
    // pointer gets no such notice and must not be used afterwards.
    ZKT::Handle<Person> held = person->acquireHandle();
    kit.game.getRegistry().deletePerson(person);
    EXPECT_TRUE(held.isEmpty());
}

TEST(PersonTest, SlotsAuthorityAndSquadSize) {
    SoldierKit kit;
    Person* person = kit.makePerson();
    person->setSecondaryWeapon(5);
    person->setSecondaryWeaponAmount(3);
    // Clearing the slot with -1 also sets the amount to 0, but the index of the weapon last held
    // is remembered. Capacity and saving rely on that memory.
    person->setSecondaryWeapon(-1);
    EXPECT_EQ(person->getSecondaryWeaponAmount(), 0);
    EXPECT_EQ(person->getSecondaryWeaponLastIndex(), 5);
    person->setSecondaryWeaponAmount(-4);
    EXPECT_EQ(person->getSecondaryWeaponAmount(), 0);

    // Cost 0.1 per member, cap 1.0: authority 0.45 allows 4 members.
    person->setAuthority(0.45f);
    EXPECT_EQ(person->getMaxSquadSize(), 4);
    person->setSquadSizeSetting(4);
    // An authority of 0.9 allows more than 4 members, so the chosen size stays.
    person->setAuthority(0.9f);
    EXPECT_EQ(person->getSquadSizeSetting(), 4);
    // An authority of 0.25 allows 2 members, fewer than the chosen 4, so the choice falls back to
    // -1, meaning none is set. The highest authority reached stays at 0.9.
    person->setAuthority(0.25f);
    EXPECT_FLOAT_EQ(person->getMaxAuthorityReached(), 0.9f);
    EXPECT_EQ(person->getSquadSizeSetting(), -1);
    person->setAuthority(0.0f);
    EXPECT_EQ(person->getSquadSizeSetting(), -1);
}

TEST(PersonTest, SquadSizeAndMarginFollowTheGroup) {
    SoldierKit kit;
    Person* person = kit.makePerson();
    SoldierGroup* group = person->getSoldierGroup();
    ASSERT_NE(group, nullptr);
    struct Case {
        float authority;
        int32_t maxSize;
    };
    // At 0.1 per member, 0.35 pays for 3 whole members. An authority of 5.0 counts as the cap of
    // 1.0 and so gives 10, not 50.
    for (const Case& c : {Case{0.35f, 3}, Case{1.0f, 10}, Case{5.0f, 10}, Case{0.0f, 0}}) {
        person->setAuthority(c.authority);
        EXPECT_EQ(person->getMaxSquadSize(), c.maxSize) << c.authority;
    }

    person->setAuthority(0.35f);
    // The margin is what is left after paying for one member more than the given size. With size 2
    // that is 0.35 - 0.3 = 0.05, and with size 4 it is 0.35 - 0.5 = -0.15.
    EXPECT_FLOAT_EQ(person->getSquadXpMargin(2), 0.05f);
    EXPECT_FLOAT_EQ(person->getSquadXpMargin(4), -0.15f);
    // Float noise just below 0 is no shortfall.
    person->setAuthority(0.4f);
    EXPECT_EQ(person->getSquadXpMargin(3), 0.0f);
    // A manual size reached stops growth whatever the experience allows.
    person->setAuthority(1.0f);
    person->setSquadSizeSetting(2);
    // Below the chosen size the usual sum applies: 1.0 - 0.2 = 0.8. At the chosen size of 2 the
    // sum would give 0.7, but the answer is a fixed -0.1, so growth stops.
    EXPECT_FLOAT_EQ(person->getSquadXpMargin(1), 0.8f);
    EXPECT_EQ(person->getSquadXpMargin(2), -0.1f);

    // A cost of 0 or less puts no limit on the squad; a tiny one saturates.
    for (float cost : {0.0f, -1.0f, 1e-30f}) {
        // The change is made on the group and the person sees it at once. With a cost of 1e-30 the
        // division gives about 1e30, far beyond an int32_t, so the result has to be held at the
        // largest value instead of being converted.
        group->setSquadMemberXpCost(cost);
        EXPECT_EQ(person->getMaxSquadSize(), 2147483647) << cost;
    }
}

TEST(PersonTest, CapacityFollowsAuthorityAndTheSlotsKind) {
    SoldierKit kit;
    WeaponSpec* rifle = kit.addWeapon("w0");
    Capacity two;
    two.value = 2;
    // This first level leaves its source value as constructed and applies at the person's starting
    // authority; the second takes over at 0.5.
    rifle->capacityLevels.set(two);
    Capacity five;
    five.value = 5;
    five.source_value = 0.5f;
    rifle->capacityLevels.set(five);
    Person* person = kit.makePerson();
    person->setSecondaryWeapon(0);
    person->setSecondaryWeaponAmount(2);
    // Two held against a capacity of 2 means the slot is full, so one more is refused.
    EXPECT_EQ(person->getSecondaryWeaponCapacity(), 2);
    EXPECT_FALSE(person->canTakeMoreSecondary(0));
    // Reaching the level's value exactly is enough. Capacity rises to 5, and the same two weapons
    // now leave room for more.
    person->setAuthority(0.5f);
    EXPECT_EQ(person->getItemSlotCapacity(1), 5);
    EXPECT_TRUE(person->canTakeMoreSecondary(0));
    // An emptied slot still counts with its last weapon.
    person->setSecondaryWeapon(-1);
    // The slot was cleared with -1 just above, so the 5 comes from the remembered index 0.
    EXPECT_EQ(person->getSecondaryWeaponCapacity(), 5);
    EXPECT_EQ(person->getItemSlotCapacity(3), 0);
    EXPECT_FALSE(person->canTakeMorePrimary());
}

TEST(PersonTest, EncumbranceMovesFromLowToHigh) {
    SoldierKit kit;
    kit.addCarryItem("five", 5.0f);
    Person* person = kit.makePerson();
    struct Case {
        int32_t items;
        float speed;
    };
    // Thresholds 10 and 20, speed 1.0 unloaded, 1.0 to 0.5 encumbered.
    const Case cases[] = {{1, 1.0f}, {2, 1.0f}, {3, 0.75f}, {4, 0.5f}, {6, 0.5f}};
    // Each item weighs 5. A load of 10 is still at full speed, 15 is halfway between the
    // thresholds and gives 1.0 - 0.5 * 0.5 = 0.75, and from 20 on the speed stays at 0.5.
    for (const Case& c : cases) {
        person->getBackpack().clear();
        for (int32_t i = 0; i < c.items; ++i)
            person->getBackpack().add(ItemKey(3, 0));
        EXPECT_FLOAT_EQ(person->getSpeedFactor(), c.speed) << c.items * 5 << " loaded";
    }
    EXPECT_FLOAT_EQ(person->getEncumbranceLimit(), 20.0f);

    // Without thresholds every load is unloaded; equal thresholds give the
    // high value once reached.
    kit.spec->ENCUMBRANCE = {-1.0f, 20.0f};
    EXPECT_FLOAT_EQ(person->getSpeedFactor(), 1.0f);
    // A load of 30 has just reached both thresholds. With no distance between them there is
    // nothing to divide by, so the value must switch instead of sliding; taking one item out gives
    // 25 and full speed again.
    kit.spec->ENCUMBRANCE = {30.0f, 30.0f};
    EXPECT_FLOAT_EQ(person->getSpeedFactor(), 0.5f);
    person->getBackpack().remove(ItemKey(3, 0));
    EXPECT_FLOAT_EQ(person->getSpeedFactor(), 1.0f);
}

TEST(PersonTest, XmlElementAndReadingBack) {
    SoldierKit kit;
    // The order of these calls fixes the indices: w2 gets index 2, the one the primary slot uses
    // below.
    kit.addWeapon("w0");
    kit.addWeapon("w1");
    kit.addWeapon("w2");
    kit.addGrenade("g0");
    Person* person = kit.makePerson(5, 6);
    person->setName("Ann");
    person->setPrimaryWeapon(2);
    person->setGrenadeSlot(ItemSlot());
    // The first number of an item key is its class: 0 for weapons, 1 for grenades and 3 for
    // carried items. This key is therefore saved under the name g0.
    person->getStash().add(ItemKey(1, 0));
    person->getBackpack().add(ItemKey(0, 1));

    TiXmlDocument document;
    const TiXmlElement* element = savedElement(*person, document);
    ASSERT_NE(element, nullptr);
    EXPECT_STREQ(element->Attribute("version"), "118");
    EXPECT_STREQ(element->Attribute("alive"), "1");
    EXPECT_STREQ(element->Attribute("block"), "5 6");
    EXPECT_STREQ(element->Attribute("soldier_group_name"), "default");
    std::vector<std::string> children;
    std::vector<std::string> slots;
    // Visits direct children only, so items inside the stash and the backpack are not counted.
    // Each item found here must carry a slot attribute, since a string cannot be built from a null
    // pointer.
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        children.push_back(child->Value());
        if (children.back() == "item")
            slots.push_back(child->Attribute("slot"));
    }
    EXPECT_EQ(children, (std::vector<std::string>{"order", "item", "item", "item", "item", "item", "stash",
                                                  "backpack"}));
    // Slot 3 is not written, so the numbers jump from 2 to 4 and a reader has to go by the
    // attribute, not by position.
    EXPECT_EQ(slots, (std::vector<std::string>{"0", "1", "2", "4", "5"}));
    const TiXmlElement* primary = element->FirstChildElement("item");
    EXPECT_STREQ(primary->Attribute("key"), "w2");
    EXPECT_STREQ(primary->Attribute("amount"), "1");
    EXPECT_STREQ(element->FirstChildElement("stash")->FirstChildElement("item")->Attribute("key"), "g0");

    // The copy starts as a fresh person, so the name, block and items checked below must have come
    // from the element.
    Person* copy = kit.game.getRegistry().createPerson();
    copy->loadXml(element, false);
    EXPECT_EQ(copy->getName(), "Ann");
    EXPECT_EQ(copy->getPrimaryWeaponIndex(), 2);
    EXPECT_EQ(copy->getWorldBlock(), kit.game.getBlockGrid().getBlock(5, 6));
    EXPECT_EQ(copy->getStash().getItems(), person->getStash().getItems());
    EXPECT_EQ(copy->getBackpack().getItems(), person->getBackpack().getItems());
    EXPECT_EQ(copy->getSoldierGroup(), person->getSoldierGroup());

    // A dead person keeps the kinds it held.
    person->setPrimaryWeapon(-1);
    person->setDead(true);
    TiXmlDocument deadDocument;
    const TiXmlElement* dead = savedElement(*person, deadDocument);
    EXPECT_STREQ(dead->Attribute("alive"), "0");
    EXPECT_STREQ(dead->FirstChildElement("item")->Attribute("index"), "2");
}

TEST(PersonTest, XmlReaderRules) {
    SoldierKit kit;
    for (int32_t i = 0; i < 8; ++i)
        kit.addWeapon("w" + std::to_string(i));
    struct Case {
        const char* xml;
        int32_t primary;
    };
    // A known key wins over the index and is then moved up like an index: w6 is found at 6 and
    // becomes 7 in an element without a version. An unknown key falls back to the index. The
    // result may lie past the eight weapons defined here, as the 8 in the first case shows.
    const Case cases[] = {
        // Before versioning, weapons from index 5 on moved up by one.
        {"<person><item slot='0' index='7' amount='1'/></person>", 8},
        {"<person><item slot='0' index='3' amount='1'/></person>", 3},
        {"<person><item slot='0' index='1' key='w6' amount='1'/></person>", 7},
        {"<person version='118'><item slot='0' index='7' amount='1'/></person>", 7},
        {"<person version='118'><item slot='0' index='1' key='nothing' amount='1'/></person>", 1},
    };
    for (const Case& c : cases) {
        TiXmlDocument document;
        document.Parse(c.xml);
        // A new person for each case keeps a primary weapon read earlier from showing up in a
        // later result.
        Person* person = kit.game.getRegistry().createPerson();
        person->loadXml(document.FirstChildElement("person"), false);
        EXPECT_EQ(person->getPrimaryWeaponIndex(), c.primary) << c.xml;
    }

    TiXmlDocument document;
    // Every value here needs correcting: faction 9 becomes 0, block 40 2 becomes no block at all,
    // and squad configuration 3 becomes the default. Of the two stash items the one without a key
    // is dropped, leaving w0.
    document.Parse("<person faction='9' block='40 2' squad_config_index='3'><stash>"
                   "<item class='0' index='1'/><item class='0' index='0' key='w0'/></stash></person>");
    Person* person = kit.game.getRegistry().createPerson();
    // The default is changed to 2 before loading, so the check can tell it apart from the 3 in the
    // element.
    kit.spec->DEFAULT_SQUAD_CONFIG_INDEX = 2;
    person->loadXml(document.FirstChildElement("person"), false);
    EXPECT_EQ(person->getFactionId(), 0);
    EXPECT_EQ(person->getWorldBlock(), nullptr);
    EXPECT_EQ(person->getSquadConfigIndex(), 2);
    EXPECT_EQ(person->getStash().getItems(), (std::vector<ItemKey>{ItemKey(0, 0)}));

    // Capturing starts here, so the warning found can only come from the call below, which returns
    // normally although there is nothing to read.
    LogCapture capture;
    TiXmlDocument empty;
    person->loadXmlChild(&empty, true);
    EXPECT_TRUE(capture.contains("WARNING, person element not found"));
}

TEST(PersonTest, BinaryFormRoundTrip) {
    SoldierKit kit;
    Person* person = kit.makePerson(3, 4);
    person->setName("Ann");
    const std::string plain = bytesOf(*person);
    EXPECT_EQ(plain.size(), 103u);
    person->getBackpack().add(ItemKey(0, 2));
    // An index of -1 goes in on purpose: it must come back negative.
    person->getBackpack().add(ItemKey(3, -1));
    person->setAuthority(0.7f);
    person->setJobPoints(12.5f);
    person->setPrimaryWeapon(4);
    person->orderMove(Ogre::Vector3(10.0f, 0.0f, 20.0f), 3);
    person->setSquadConfigIndex(1);
    const std::string full = bytesOf(*person);
    // The two backpack entries account for the 4 extra bytes, 2 for each. The other values changed
    // here have a fixed width and add nothing.
    EXPECT_EQ(full.size(), 107u);

    Person* copy = kit.game.getRegistry().createPerson();
    std::istringstream in(full);
    copy->unserialize(in, false);
    ASSERT_TRUE(in);
    // The reader must end exactly at the last byte. Stopping short or reading on would spoil
    // whatever follows this person in a longer stream.
    EXPECT_EQ(in.tellg(), std::streampos(full.size()));
    // Writing the copy again and comparing bytes covers every field in the saved form without
    // naming them one by one.
    EXPECT_EQ(bytesOf(*copy), full);
    EXPECT_EQ(copy->getWorldBlock(), kit.game.getBlockGrid().getBlock(3, 4));

    // Skipping consumes one person exactly and changes only the group.
    Faction* faction = kit.game.getRegistry().getFaction(0);
    // The group is added to the faction before use, because the reader refuses a group id it does
    // not know.
    faction->addSoldierGroup(4, "medic");
    person->setSoldierGroup(4);
    Person* other = kit.makePerson(1, 1);
    const std::string before = bytesOf(*other);
    // The added "x" is a marker: it must be the next character read after the skipped person.
    std::istringstream skipped(bytesOf(*person) + "x");
    other->unserialize(skipped, true);
    EXPECT_EQ(skipped.get(), 'x');
    EXPECT_EQ(other->getSoldierGroupId(), 4);
    // With the group put back to 0 the bytes must match those from before, which shows that
    // nothing else saved was changed by skipping.
    other->setSoldierGroup(0);
    EXPECT_EQ(bytesOf(*other), before);
}

TEST(PersonTest, BinaryReaderRefusesWhatCannotBeRight) {
    SoldierKit kit;
    Person* person = kit.makePerson(3, 4);
    // One stash entry puts 2 bytes after the stash count, which the offset below allows for.
    person->getStash().add(ItemKey(1, 1));
    const std::string good = bytesOf(*person);

    struct Case {
        size_t offset;
        std::string bytes;
        const char* line;
    };
    // Offsets: column 0, faction 16, group id from the end, stash count.
    const size_t stashCount = good.size() - 4 - 4 - 4 - 2 - 4;
    // The count starts 18 bytes before the end, so 14 bytes follow it. Eight entries of 2 bytes
    // need 16 and are refused, while seven would fit. The length 4 is given for each string
    // because a zero byte would otherwise end it early.
    const Case cases[] = {
        {0, std::string("\x28\x00\x00\x00", 4), "CHECK: unserializing person, bad world block, 40, 4 skip=0"},
        {16, std::string("\x07\x00\x00\x00", 4), "CHECK: unserializing person, bad faction, 7"},
        {good.size() - 4, std::string("\x09\x00\x00\x00", 4), "CHECK: unserializing person, bad soldier group, 9"},
        {stashCount, std::string("\x00\x01\x00\x00", 4), "CHECK: item list of 256 entries, only 14 bytes left"},
        {stashCount, std::string("\x08\x00\x00\x00", 4), "CHECK: item list of 8 entries, only 14 bytes left"},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        // Four bytes replace four, so the record keeps its length and the failure comes from the
        // value, not from a shift.
        bytes.replace(c.offset, c.bytes.size(), c.bytes);
        Person* target = kit.makePerson(1, 1);
        target->setName("kept");
        LogCapture capture;
        std::istringstream in(bytes);
        target->unserialize(in, false);
        // Refusal is reported through the stream's failed state, which the caller has to check.
        EXPECT_FALSE(in) << c.line;
        EXPECT_TRUE(capture.contains(c.line)) << c.line;
        // The bad group sits in the last four bytes. For the name and block to survive, the reader
        // must hold back its changes until the whole record has been read and checked.
        EXPECT_EQ(target->getName(), "kept");
        EXPECT_EQ(target->getWorldBlock(), kit.game.getBlockGrid().getBlock(1, 1));
    }
}

TEST(PersonTest, FuzzedBinaryPersonsNeverStopTheReader) {
    SoldierKit kit;
    kit.addWeapon("w0");
    Person* source = kit.makePerson(3, 4);
    source->setName("Ann");
    source->getBackpack().add(ItemKey(0, 0));
    source->getStash().add(ItemKey(1, 2));
    // The same target takes all the changed inputs and is not reset, so each read starts from
    // whatever the ones before it left behind.
    Person* target = kit.makePerson(3, 4);
    LogCapture capture;
    // Nothing is checked about the values read; the test passes when each call returns. Both modes
    // get the same bytes through a new stream, because a failed one would refuse any further
    // reading.
    TestSupport::fuzzBytes({bytesOf(*source)}, 37, 3000, [&](const std::string& bytes) {
        for (bool skip : {false, true}) {
            std::istringstream in(bytes);
            target->unserialize(in, skip);
        }
    });
    capture.clear();
}

}  // namespace
