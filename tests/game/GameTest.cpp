/*
 * Pins down the state of a Game built with a null argument, before any match is started. The first
 * test separates what the constructor leaves null or empty from what it creates and links back to
 * the game. The second shows that looking up a tag id also registers the tag, so its checks depend
 * on their order. The third shows that id counters belong to a game's registry, so two games alive
 * together do not disturb each other. Each test builds its own Game and shares nothing through a
 * fixture.
 */
#include "game/Game.h"

#include "app/Settings.h"
#include "definitions/ContentTables.h"
#include "factions/CallRequest.h"
#include "items/CarryItem.h"
#include "items/Grenade.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "progression/Journal.h"
#include "progression/ProfileManager.h"
#include "soldiers/Person.h"
#include "tests/support/LogCapture.h"
#include "world/BlockGrid.h"
#include "world/ObjectRegistry.h"

#include <OgreMath.h>

#include <gtest/gtest.h>

using TestSupport::LogCapture;

TEST(GameTest, FreshGameHasOnlyWhatItsConstructorCreates) {
    LogCapture capture;
    Game game(nullptr);

    EXPECT_EQ(game.getBlockGrid().getWorld(), nullptr);
    EXPECT_EQ(game.getBlockGrid().getFog(), nullptr);
    EXPECT_EQ(game.getRegistry().getAiSystem(), nullptr);
    EXPECT_EQ(game.getRegistry().getInteraction(), nullptr);
    EXPECT_EQ(game.getGameInput(), nullptr);
    EXPECT_EQ(game.getInputHandler(), nullptr);
    EXPECT_EQ(game.getHud(), nullptr);
    EXPECT_EQ(game.getVisualManager(), nullptr);
    EXPECT_EQ(game.getEffectSystem(), nullptr);
    EXPECT_EQ(game.getAuralManager(), nullptr);
    EXPECT_EQ(game.getBodyParticleSystem(), nullptr);
    EXPECT_EQ(game.getItemParticleSystem(), nullptr);
    EXPECT_EQ(game.getCrosshair(), nullptr);
    EXPECT_EQ(game.getChatLog(), nullptr);
    EXPECT_EQ(game.getBlockGrid().getRoadNetwork(), nullptr);
    EXPECT_EQ(game.getBlockGrid().getWaterNetwork(), nullptr);
    EXPECT_EQ(game.getBlockGrid().getGroundNetwork(), nullptr);
    EXPECT_EQ(game.getRegistry().getWorldSituation(), nullptr);
    EXPECT_EQ(game.getNetworkHost(), nullptr);
    EXPECT_EQ(game.getSummaryStats(), nullptr);
    EXPECT_FALSE(game.getSectionTimer(Game::SECTION_TICK).isStarted());
    EXPECT_FALSE(game.getSectionTimer(Game::SECTION_ITEMS).isStarted());

    // ASSERT stops the test here on a null pointer, since the next line goes through it. The same
    // holds for the settings and the journal below.
    ASSERT_NE(game.getProfileManager(), nullptr);
    EXPECT_EQ(game.getProfileManager()->getGame(), &game);
    ASSERT_NE(game.getSettings(), nullptr);
    EXPECT_EQ(game.getSettings()->game(), &game);
    ASSERT_NE(game.getJournal(), nullptr);
    EXPECT_EQ(game.getJournal()->getGame(), &game);

    EXPECT_TRUE(game.getBlockGrid().getWorldBlocks().empty());
    EXPECT_TRUE(game.getRegistry().getPersons().empty());
    EXPECT_TRUE(game.getRegistry().getCharacters().empty());
    EXPECT_TRUE(game.getRegistry().getFactions().empty());
    EXPECT_TRUE(game.getRegistry().getVehicles().empty());
    EXPECT_TRUE(game.getRegistry().getGovernAreas().empty());
    EXPECT_TRUE(game.getBlockGrid().getTerrainLayers().empty());

    // The grid has its dimensions although its list of blocks is still empty, so a column count of
    // 30 does not mean that a block can be fetched.
    EXPECT_EQ(game.getBlockGrid().getColumnCount(), 30);
    EXPECT_EQ(game.getBlockGrid().getRowCount(), 30);
    // The day starts at noon; a match start moves it to the starting phase.
    EXPECT_FLOAT_EQ(game.getDayAngle(), 0.5f * Ogre::Math::PI);
    EXPECT_FLOAT_EQ(game.getStartingDayPhase(), Ogre::Math::PI);
    EXPECT_EQ(game.getDayDuration(), 360.0f);
    EXPECT_EQ(game.getSaveGameName(), "_default.save");
    EXPECT_EQ(game.getSaveGameVersion(), 118);
    EXPECT_EQ(game.getMapConfigName(), "map_config.xml");
    EXPECT_EQ(game.getContent().getMapResourceLocation(), "media/packages/vanilla/maps/lobby");
    EXPECT_EQ(game.getCampaignCompletionKey(), "default");
    EXPECT_EQ(game.getViewPoint(), Ogre::Vector3(512.0f, 0.0f, 512.0f));
    // -1 marks a tag id that has not been looked up. 0 could not serve for that, as it is the id
    // of the default tag.
    EXPECT_EQ(game.getContent().getTargetTagId(), -1);
    EXPECT_EQ(game.getContent().getDeniedInPenaltyTagId(), -1);
    EXPECT_FALSE(game.isSlaveMode());
    EXPECT_FALSE(game.isMapMode());
    EXPECT_FALSE(game.isPaused());
    EXPECT_FALSE(game.isGameOver());
}

TEST(GameTest, TagsEmptyAndDefaultAreKnownFromTheStart) {
    LogCapture capture;
    Game game(nullptr);
    EXPECT_TRUE(game.getContent().hasTag(""));
    EXPECT_TRUE(game.getContent().hasTag("default"));
    // Has to come before the getTagId calls: asking for the id of an unknown tag adds it, and
    // hasTag answers true from then on.
    EXPECT_FALSE(game.getContent().hasTag("target"));
    EXPECT_EQ(game.getContent().getTagId(""), 0);
    EXPECT_EQ(game.getContent().getTagId("default"), 0);
    // The empty tag and "default" share id 0 but fill two entries, so the first new tag gets 2 and
    // the next 3. Asking again for "target" gives 2 once more instead of a new id, which leaves
    // four entries at the end.
    EXPECT_EQ(game.getContent().getTagId("target"), 2);
    EXPECT_EQ(game.getContent().getTagId("denied_in_penalty"), 3);
    EXPECT_EQ(game.getContent().getTagId("target"), 2);
    EXPECT_TRUE(game.getContent().hasTag("target"));
    EXPECT_EQ(game.getContent().getTagTable().size(), 4u);
}

// Whatever was made before it or lives beside it, a game numbers its own
// objects from 0.
TEST(GameTest, EachGameNumbersItsObjectsFromZero) {
    LogCapture capture;
    Person first;
    Person second;
    CallRequest request;
    // Persons made without a game draw from a counter outside any registry. Only the step between
    // the two is checked, because other tests in the same process may have moved that counter
    // before.
    EXPECT_EQ(second.getId(), first.getId() + 1);

    Game game(nullptr);
    ObjectIds& ids = game.getRegistry().getIds();
    // Persons and call requests count separately: the person takes 0 and the request made after it
    // still gets 0.
    Person person(ids.persons);
    CallRequest nextRequest(ids.callRequests);
    EXPECT_EQ(person.getId(), 0);
    EXPECT_EQ(nextRequest.getId(), 0);
    EXPECT_EQ(game.getRegistry().getNextVehicleSyncUid(), 0);
    EXPECT_EQ(game.getRegistry().getNextGrenadeSyncUid(), 0);
    EXPECT_EQ(game.getRegistry().getNextCarryItemSyncUid(), 0);
    EXPECT_EQ(game.getRegistry().getNextWeaponSyncUid(), 0);

    // Made while the first game is alive and has already numbered one person. The new game starts
    // at 0 again, and the first one goes on with 1, so neither resets nor advances the other.
    Game beside(nullptr);
    Person besidePerson(beside.getRegistry().getIds().persons);
    Person nextPerson(ids.persons);
    EXPECT_EQ(besidePerson.getId(), 0);
    EXPECT_EQ(nextPerson.getId(), 1);
}
