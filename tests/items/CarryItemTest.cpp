/*
 * Covers carry items in two halves: reading their specs from XML, and the life of a loose item in
 * the game. The first fixture loads elements that may refer to files and looks at the specs that
 * gather in the game's content. The second gives the game a particle system, drops an item into
 * it, and follows its handle, its lifetime, its id and its stream form. There an item must have
 * its game and spec before it joins the world, and it gets its position last.
 */
#include "items/CarryItem.h"

#include "core/TextException.h"
#include "core/physics/ParticleSystem.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/ContentTables.h"
#include "definitions/DefinitionWords.h"
#include "game/Game.h"
#include "items/CarryItemLoadContext.h"
#include "tests/support/ContentPackage.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/Fuzz.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingAuralManager.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using TestSupport::ContentPackage;
using TestSupport::EngineRoot;
using TestSupport::LogCapture;
using Xml = TestSupport::XmlText;

namespace {

// The vest repeats the speed and melee_hit_result classes to show how duplicates are treated, and
// has a class the loader does not know. The papers refer to ash, which is listed after them.
const char* const THREE_ITEMS = R"(<carry_items>
    <carry_item key="vest.carry_item" name="Vest" slot="1">
        <modifier class="projectile_hit_result" input_character_state="death" output_character_state="wound" />
        <modifier class="speed" value="-0.1" />
        <modifier class="speed" value="-0.2" />
        <modifier class="melee_hit_result" consumes_item="0" />
        <modifier class="melee_hit_result" />
        <modifier class="detectability" />
        <modifier class="unknown" value="3" />
    </carry_item>
    <carry_item key="papers.carry_item" transform_on_consume="ash.carry_item" />
    <carry_item key="ash.carry_item" />
</carry_items>)";

// The game is declared last and so destroyed first, while the package and the engine root it was
// used with still exist.
struct CarryItemFiles : ::testing::Test {
    CarryItemFiles() { GameTestAccess::auralManager(game) = &aural; }
    // The recorder is a member of the fixture, so the game must lose its pointer before the
    // members are destroyed.
    ~CarryItemFiles() override { GameTestAccess::auralManager(game) = nullptr; }

    // Each element as one element of the map configuration.
    void load(const std::string& xml) {
        Xml element(xml);
        // Each call starts with a fresh context, while the specs add up in the game from one call
        // to the next.
        CarryItemLoadContext context;
        context.setGame(&game);
        loadCarryItemElement(&context, element.root());
    }
    const std::vector<CarryItemSpec*>& items() { return game.getContent().getCarryItemSpecs(); }

    LogCapture capture;
    EngineRoot root;
    ContentPackage package{ContentTables::getSessionResourceGroup()};
    TestSupport::RecordingAuralManager aural;
    Game game{nullptr};
};

TEST_F(CarryItemFiles, AListFileAddsItsItemsAfterThoseListed) {
    package.write("three.xml", THREE_ITEMS);
    package.publish();
    load(R"(<carry_item key="first.carry_item" />)");
    load(R"(<carry_item file="three.xml" slot="0" name="Overridden" />)");

    ASSERT_EQ(items().size(), 4u);
    // Indices run on across loads: first.carry_item holds 0 and the three from the file get 1 to
    // 3.
    for (size_t i = 0; i < items().size(); ++i)
        EXPECT_EQ(items()[i]->getIndex(), int32_t(i));
    EXPECT_TRUE(capture.contains("loading carry items in three.xml"));
    EXPECT_TRUE(capture.contains("->" + package.file("three.xml")));
    EXPECT_EQ(items()[1]->getSlot(), 1) << "an .xml file takes no overrides";
    // The ash item has no name of its own, so a leaked override would show here as "Overridden".
    EXPECT_EQ(items()[3]->name, "");

    const CarryItemSpec& vest = *items()[1];
    EXPECT_EQ(vest.key, "vest.carry_item");
    EXPECT_EQ(vest.name, "Vest");
    ASSERT_EQ(vest.modifiers.projectile_hit_result.size(), 1u);
    EXPECT_EQ(vest.modifiers.projectile_hit_result[0].inputState, HIT_STATE_DEATH);
    EXPECT_EQ(vest.modifiers.projectile_hit_result[0].outputState, HIT_STATE_WOUND);
    // Consuming the item is the default, as the modifier does not mention it.
    EXPECT_TRUE(vest.modifiers.projectile_hit_result[0].consumesItem());
    EXPECT_TRUE(vest.modifiers.speed.isEnabled());
    // The file gives -0.1 and then -0.2. The result is the second value, not the sum of -0.3.
    EXPECT_FLOAT_EQ(vest.modifiers.speed.getValue(), -0.2f) << "a later value modifier replaces";
    EXPECT_EQ(vest.modifiers.melee_hit_result.size(), 2u) << "state modifiers add up";
    EXPECT_TRUE(vest.modifiers.detectability.isEnabled());
    // A modifier without a value still counts as enabled, with a value of 0, so isEnabled is what
    // tells it from one that is absent.
    EXPECT_EQ(vest.modifiers.detectability.getValue(), 0.0f);
    EXPECT_FALSE(vest.modifiers.backpack_weight_capacity.isEnabled());
    // The reference is kept as a key, so it may name an item that comes later in the list.
    EXPECT_EQ(items()[2]->transform_on_consume, "ash.carry_item");
}

TEST_F(CarryItemFiles, OtherFilesTakeTheReferringElementsOverrides) {
    package.write("single.carry", R"(<carry_item key="kit.carry_item" slot="0" />)");
    package.write("upper.XML", R"(<carry_item key="case.carry_item" slot="0" />)");
    package.write("nested.xml", R"(<carry_items><carry_item file="single.carry" slot="1" /></carry_items>)");
    package.write("empty.carry", R"(<carry_items />)");
    package.publish();

    // The file says slot 0 and the referring element says 1. A .carry file accepts overrides, so 1
    // wins.
    load(R"(<carry_item file="single.carry" slot="1" />)");
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(items()[0]->getSlot(), 1);
    // The extension is compared without regard to case: .XML takes no overrides either, so the
    // slot stays at the file's 0.
    load(R"(<carry_item file="upper.XML" slot="1" />)");
    ASSERT_EQ(items().size(), 2u);
    EXPECT_EQ(items()[1]->getSlot(), 0);

    // Followed recursively: the nested reference amends what it loaded.
    load(R"(<carry_item file="nested.xml" />)");
    // The kit is now listed twice, since a key that is already present does not stop another item
    // from being added.
    ASSERT_EQ(items().size(), 3u);
    EXPECT_EQ(items()[2]->getSlot(), 1);

    // A file that adds nothing amends nothing read before it.
    load(R"(<carry_item file="empty.carry" slot="5" />)");
    // The file type would allow the override, but there is no new item to take it. A slot of 5 on
    // any item would mean an older one was changed.
    for (const CarryItemSpec* item : items())
        EXPECT_NE(item->getSlot(), 5);
}

TEST_F(CarryItemFiles, FilesWithoutCarryItemsStopTheLoad) {
    package.write("wrong_root.xml", R"(<items><carry_item key="a" /></items>)");
    package.write("broken.xml", R"(<carry_items><carry_item key="a" /><carry_item )");
    package.write("loop.carry", R"(<carry_item file="loop.carry" />)");
    package.publish();
    // A wrong root, a file that breaks off after one complete item, and a file that does not exist
    // must end in the same message.
    for (const char* file : {"wrong_root.xml", "broken.xml", "missing.xml"}) {
        capture.clear();
        EXPECT_THROW(load("<carry_item file=\"" + std::string(file) + "\" />"), TextException) << file;
        EXPECT_TRUE(capture.contains("CHECK: carry_items or carry_item element not found")) << file;
    }
    // Shows that the complete item at the start of broken.xml was not kept.
    EXPECT_TRUE(items().empty());
    EXPECT_THROW(load(R"(<carry_item file="loop.carry" />)"), TextException);
    EXPECT_TRUE(capture.containsText("CHECK: file include cycle at "));
}

// A game with an item particle system for loose carry items.
struct CarryItemWorld : ::testing::Test {
    // Index, radius and lifetime are set by hand, so the tests can recognise them when they come
    // back through the item.
    CarryItemWorld() {
        GameTestAccess::itemParticles(game) = &particles;
        spec.index = 4;
        spec.dropParameters.radius = 0.35f;
        spec.dropParameters.time_to_live_out_in_the_open = 30.0f;
    }
    // Items are locals of the test bodies and are gone by now. The game then drops its pointer
    // before the particle system, a member here, is destroyed.
    ~CarryItemWorld() override { GameTestAccess::itemParticles(game) = nullptr; }

    // As the game drops one.
    void drop(CarryItem& item) {
        item.setup("item", &game);
        item.setSpec(&spec);
        item.addToWorld();
        item.setPosition(Ogre::Vector3(20.0f, 5.0f, 30.0f));
    }

    Verlet::ParticleSystem particles{1, 1.0f};
    Game game{nullptr};
    CarryItemSpec spec;
};

TEST_F(CarryItemWorld, HandleLivesWhileInTheWorld) {
    CarryItem item;
    // An item that has not joined the world has no handle to give out.
    EXPECT_TRUE(item.acquireHandle().isEmpty());
    drop(item);
    EXPECT_EQ(item.getRadius(), 0.35f);
    EXPECT_EQ(item.getSpecIndex(), 4);
    ZKT::Handle<CarryItem> held = item.acquireHandle();
    EXPECT_EQ(held.get(), &item);
    // One count is the item's own and the other belongs to held.
    EXPECT_EQ(held.getCount(), 2);

    // Leaving the world empties the handle for whoever still holds it, so a holder can notice that
    // the item is gone without asking the item.
    item.removeFromWorld();
    EXPECT_TRUE(held.isEmpty());
    EXPECT_EQ(held.getCount(), 1) << "the holder lets go of the record itself";
    item.addToWorld();
    EXPECT_EQ(item.acquireHandle().get(), &item);
    EXPECT_TRUE(held.isEmpty()) << "a new handle, not the old one";

    LogCapture capture;
    // Joining twice without leaving in between is an error. It would replace a handle that others
    // may still hold.
    EXPECT_THROW(item.addToWorld(), TextException);
    EXPECT_TRUE(capture.containsText("CHECK: adding carry item to world, old still exists, "));
}

TEST_F(CarryItemWorld, LifetimeReservationAndIds) {
    CarryItem item;
    drop(item);
    item.startWorldLifetime();
    EXPECT_TRUE(item.isTimed());
    // The time comes from the spec's time_to_live_out_in_the_open, set to 30 by the fixture.
    EXPECT_EQ(item.getLifetime(), 30.0f);
    item.setReservedFor("alpha");
    EXPECT_EQ(item.getReservationTimer(), -1.0f) << "no lock time: not reserved";

    const int32_t counter = getCarryItemIdCounter();
    // A negative id is refused and the item keeps another one.
    item.setId(-4);
    EXPECT_NE(item.getId(), -4);
    // Taking an id beyond the counter must not move the counter on.
    item.setId(counter + 10);
    EXPECT_EQ(getCarryItemIdCounter(), counter);

    std::ostringstream out;
    item.write(out);
    CarryItem copy;
    // Read after the copy is constructed, so the comparison at the end covers only its setup and
    // read.
    const int32_t afterCopy = getCarryItemIdCounter();
    copy.setup("copy", &game);
    std::istringstream in(out.str());
    copy.read(in);
    // Both checks together show that read takes exactly the bytes write produced: reading past the
    // end would clear good, and leaving some behind would show in the position.
    EXPECT_TRUE(in.good());
    EXPECT_EQ(in.tellg(), std::streampos(out.str().size()));
    EXPECT_EQ(copy.getId(), item.getId());
    // The copy never joined the world itself. Reading the record of an item in the world puts it
    // there.
    EXPECT_TRUE(copy.isInWorld());
    EXPECT_EQ(getCarryItemIdCounter(), afterCopy);
}

// Bytes from a peer never stop the reader nor leave a particle that is not
// finite.
TEST_F(CarryItemWorld, FuzzedStreamsKeepParticlesFinite) {
    CarryItem source;
    drop(source);
    std::ostringstream inWorld;
    source.write(inWorld);
    CarryItem loose;
    std::ostringstream outOfWorld;
    loose.write(outOfWorld);

    // One target serves for every input, so each read starts from whatever state the last one
    // left, in the world or out of it.
    CarryItem target;
    drop(target);
    TestSupport::fuzzBytes({inWorld.str(), outOfWorld.str()}, 29, 3000, [&](const std::string& bytes) {
        std::istringstream in(bytes);
        target.read(in);
        // One update after the read lets bad values work their way into the position before it is
        // checked.
        target.update(1.0f / 60.0f);
        if (target.isInWorld()) {
            const Ogre::Vector3 position = target.getPosition();
            // A failed ASSERT returns from the lambda only, ending the check of this input and not
            // the whole test.
            ASSERT_TRUE(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z));
        }
    });
}

}  // namespace
