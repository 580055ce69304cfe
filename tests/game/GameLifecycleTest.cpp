/*
 * Runs whole games on the package's maps and checks what they log, report, build, simulate and
 * tear down. The LobbyGame fixture owns one application and one game; a test sets arguments or the
 * map location first, then start calls preInit and prepareModeChange, which loads the content and
 * begins the first match. Tests then read the captured log and the game's getters, or drive time
 * through update, tick or the application's frameStep. A game ends with uninit, called by the test
 * or by the fixture. Further games are torn down by the test that makes them, since games share
 * the session resource group and the surface registry.
 */
#include "game/Game.h"

#include "app/AppData.h"
#include "app/Application.h"
#include "app/ChatLog.h"
#include "app/Packages.h"
#include "config/ModelBlueprint.h"
#include "config/SoldierGroup.h"
#include "config/StaticObjectSpec.h"
#include "definitions/BulletSpec.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/ContentTables.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/WeaponSpec.h"
#include "definitions/VehicleSpec.h"
#include "core/Log.h"
#include "core/XmlUtil.h"
#include "core/physics/ParticleSystem.h"
#include "core/physics/Skeleton.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "items/CallSpec.h"
#include "items/FreeItem.h"
#include "items/Placement.h"
#include "items/Weapon.h"
#include "network/Host.h"
#include "network/Interaction.h"
#include "progression/Journal.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/Fog.h"
#include "world/ObjectRegistry.h"
#include "world/Platform.h"
#include "world/StaticObject.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NetworkTestAids.h"
#include "tests/support/RecordingVisualManager.h"
#include "tests/support/ResourceGroup.h"
#include "tests/support/TempFolder.h"
#include "world/SurfaceRegistry.h"
#include "world/World.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <OgreMath.h>
#include <OgreResourceGroupManager.h>

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using TestSupport::EngineRoot;
using TestSupport::LogCapture;
using TestSupport::ResourceGroup;

namespace {

// Keeps each report's text and fraction in the order they arrive, so
// ProgressReportsFollowThePhases can hold them against its list of phases. The first argument of
// progress is dropped.
class RecordingListener : public Application::PrepareListener {
public:
    void progress(float, const std::string& text, float fraction) override { reports.emplace_back(text, fraction); }
    std::vector<std::pair<std::string, float>> reports;
};

// Counts the calls a game makes on its host and sends nothing. The three counters tell apart
// servicing (updates), the frame state sent from tick and the interaction streams sent from
// update.
class RecordingHost : public Network::Host {
public:
    void update(float) override { ++updates; }
    bool isTerminated() const override { return false; }
    void sendFrameState() override { ++frameStates; }
    void sendInteractionStreams() override { ++interactionStreams; }

    int updates = 0;
    int frameStates = 0;
    int interactionStreams = 0;
};

// A game on the lobby map of the content package, prepared as the
// application prepares it.
struct LobbyGame : ::testing::Test {
    // The world doubles as the sign of a prepared game: uninit sets it to null, so a test that
    // already tore its game down does not get a second uninit here.
    ~LobbyGame() override {
        // A test that stopped half-way still tears its game down.
        if (game.getBlockGrid().getWorld()) {
            game.uninit();
        }
        // The surface registry is reached through free functions, not through the game, so
        // surfaces left in it would still be there for the next test. It is cleared even if the
        // game never got a world.
        clearSurfaceRegistry();
    }

    // The words replace the application's whole argument list, and a call without arguments
    // empties it. They must be in place before the two calls below, because modes such as the lag
    // mode and map mode are settled during the start.
    void start(const std::vector<std::string>& arguments = {}) {
        app.arguments() = arguments;
        game.preInit();
        app.prepareModeChange(&game, &listener);
    }

    // A started game serviced by a recording host, its first tick to come.
    RecordingHost& startOnline() {
        start();
        // The host joins after the start, so the first match begins without one. The game is
        // handed the raw pointer and the fixture never deletes it; the returned reference is good
        // while the game keeps this host.
        RecordingHost* host = new RecordingHost();
        game.setNetworkHost(host);
        return *host;
    }

    // Steps the simulation through update alone, so the host's update and sendFrameState, which
    // belong to tick, are not reached. Sixty calls make one second of game time.
    void runUpdates(int count) {
        for (int i = 0; i < count; ++i) {
            game.update(STEP);
        }
    }

    // One simulation step in seconds. The tests call tick with two steps, 1/30 s, and update with
    // one.
    static constexpr float STEP = 1.0f / 60.0f;

    // The lines of the log from the first that starts with the text on.
    size_t indexOf(const std::string& text, size_t from = 0) const {
        const std::vector<std::string>& lines = capture.lines();
        for (size_t i = from; i < lines.size(); ++i) {
            // Searching backwards from position 0 can match at the very start or nowhere, so this
            // is a prefix test that does not scan the rest of the line.
            if (lines[i].rfind(text, 0) == 0) {
                return i;
            }
        }
        return std::string::npos;
    }

    // The package's soldier model, loaded into the game as the soldiers pass
    // loads a soldier group's model, with a recording visual manager in
    // place of the game's own.
    TestSupport::RecordingVisualManager& loadSoldierModel(Game& into) {
        TestSupport::RecordingVisualManager* visuals = new TestSupport::RecordingVisualManager();
        // The slot holds a plain pointer, so the game's own manager has to be deleted before it is
        // overwritten or nothing could reach it any more. Soldiers must be created after this call
        // for their visuals to be recorded.
        delete GameTestAccess::visualManager(into);
        GameTestAccess::visualManager(into) = visuals;
        TiXmlDocument model;
        TiXmlDocument animations;
        // The files are looked up in the session resource group, which uninit removes, so the game
        // has to be started when this helper is called.
        EXPECT_TRUE(loadDocument(model, findResourcePath("soldier.xml", ContentTables::getSessionResourceGroup())));
        EXPECT_TRUE(loadDocument(animations,
                                 findResourcePath("soldier_animations.xml", ContentTables::getSessionResourceGroup())));
        // The name given here is the key the tests use later, both for createCharacter and for
        // looking the blueprint up in getModels.
        into.getContent().loadModel("soldier", model, animations);
        return *visuals;
    }

    // The order of these members matters. They are built from top to bottom, so the capture is
    // already listening when the engine, the application and the game come up, and destroyed in
    // reverse, so the game goes before the application it points to and before the engine root.
    LogCapture capture;
    // What an earlier run left in the working folder (a summary profile
    // with completed journal entries, settings) cannot change the game.
    TestSupport::GameWorkingFolder workingFolder;
    EngineRoot root{true};
    ResourceGroup general{"General", {"media"}};
    Application app;
    Game game{&app};
    RecordingListener listener;
};

// What the game's initialisation built from its content, one line per tag,
// definition, faction and soldier group.
std::string contentListing(const Game& game) {
    std::ostringstream out;
    // The tag table maps names to numbers. Turning the pairs round and sorting them puts the tags
    // in number order, whatever order the table is walked in, so the listing stays comparable
    // between runs. The tag assault with id 2 becomes: tag 2 "assault".
    std::vector<std::pair<int32_t, std::string>> tags;
    for (const auto& entry : game.getContent().getTagTable())
        tags.emplace_back(entry.second, entry.first);
    std::sort(tags.begin(), tags.end());
    for (const auto& tag : tags)
        out << "tag " << tag.first << " \"" << tag.second << "\"\n";
    // Takes a table of pointers to any kind of spec with a getIndex and a key, which the five
    // kinds below share.
    auto list = [&](const char* kind, const auto& specs) {
        for (const auto* spec : specs)
            out << kind << " " << spec->getIndex() << " " << spec->key << "\n";
    };
    list("weapon", game.getContent().getWeaponSpecs());
    list("projectile", game.getContent().getProjectileSpecs());
    list("carry_item", game.getContent().getCarryItemSpecs());
    list("vehicle", game.getContent().getVehicleSpecs());
    list("call", game.getContent().getCallSpecs());
    // Static object specs are numbered through getId instead of getIndex, so they cannot go
    // through the helper above.
    for (const StaticObjectSpec* spec : game.getContent().getStaticObjectSpecs())
        out << "static_object " << spec->getId() << " " << spec->key << "\n";
    for (const auto& entry : game.getRegistry().getFactions()) {
        out << "faction " << entry.first << " " << entry.second->getName() << "\n";
        for (const auto& group : entry.second->getSoldierGroups()) {
            out << "  group " << group.first << " " << group.second->getName() << " spawn_score_sum "
                << group.second->getSpawnScoreSum() << " models";
            // A model that asks for index 3 in slot 1 and holds -1 in its other slots prints as
            // its name followed by :1=3.
            for (const SoldierModel& model : group.second->getModels()) {
                out << " " << model.name;
                // Only the slots the model asks for, as slot=index.
                for (size_t slot = 0; slot < model.slotRequirements.size(); ++slot)
                    if (model.slotRequirements[slot] >= 0)
                        out << ":" << slot << "=" << model.slotRequirements[slot];
            }
            out << "\n";
        }
    }
    return out.str();
}

// The steps are prefixes of log lines and must turn up in this order, but other lines may stand
// between them.
TEST_F(LobbyGame, InitLogsItsStepsInOrder) {
    start();
    const char* const steps[] = {"game preinit",      "game init start",   "r=",
                                 "* lag mode=2",      "world loaded",      "worldblocks loaded",
                                 "visual items loaded", "loading static objects in ", "soldiers loaded", "settings loaded",
                                 "r=",
                                 "game init done"};
    // Each search starts one line after the last hit, so the two r= entries need two separate
    // lines: one early in the initialisation and one just before it is done.
    size_t at = 0;
    for (const char* step : steps) {
        size_t found = indexOf(step, at);
        ASSERT_NE(found, std::string::npos) << step;
        at = found + 1;
    }
    // The lobby's own static object kinds are read.
    EXPECT_NE(capture.lines()[indexOf("loading static objects in ")].find("maps/lobby/all_static_objects.xml"),
              std::string::npos);
    EXPECT_EQ(game.state(), ApplicationMode::INITIALISED);
    EXPECT_EQ(game.getLagMode(), 2);
    // A null here ends the test, because the world and the fog are the base of what is checked
    // next.
    ASSERT_NE(game.getBlockGrid().getWorld(), nullptr);
    ASSERT_NE(game.getBlockGrid().getFog(), nullptr);
    // The map is cut into a square grid of 30 by 30 blocks, which makes 900.
    EXPECT_EQ(game.getBlockGrid().getWorldBlocks().size(), 900u);
    EXPECT_NE(game.getRegistry().getAiSystem(), nullptr);
    EXPECT_NE(game.getRegistry().getInteraction(), nullptr);
    EXPECT_NE(game.getGameInput(), nullptr);
    EXPECT_NE(game.getInputHandler(), nullptr);
    EXPECT_NE(game.getHud(), nullptr);
    EXPECT_NE(game.getCrosshair(), nullptr);
    EXPECT_NE(game.getVisualManager(), nullptr);
    EXPECT_NE(game.getEffectSystem(), nullptr);
    EXPECT_NE(game.getAuralManager(), nullptr);
    EXPECT_NE(game.getBlockGrid().getRoadNetwork(), nullptr);
    EXPECT_NE(game.getBlockGrid().getWaterNetwork(), nullptr);
    EXPECT_NE(game.getBlockGrid().getGroundNetwork(), nullptr);
    EXPECT_NE(game.getRegistry().getWorldSituation(), nullptr);
    EXPECT_NE(game.getSummaryStats(), nullptr);
    EXPECT_TRUE(game.getSectionTimer(Game::SECTION_ITEMS).isStarted());
    ASSERT_NE(game.getBodyParticleSystem(), nullptr);
    EXPECT_FLOAT_EQ(game.getBodyParticleSystem()->ceilingHeight(), 150.0f);

    // The server's own machine; the first match stores its record without
    // a local player.
    ASSERT_EQ(game.getUserInitData().size(), 1u);
    // The single entry stands for the machine itself and is not active, so its character pointer
    // stays null while its statistics exist all the same.
    EXPECT_FALSE(game.getUserInitData()[0].isActive());
    ASSERT_EQ(game.getUserCharacters().size(), 1u);
    EXPECT_EQ(game.getUserCharacters()[0], nullptr);
    ASSERT_EQ(game.getUserStats().size(), 1u);
    EXPECT_TRUE(game.getUserStats()[0].isTrackingAchievements());

    // The opening chat line, translated by the lobby's texts.
    ASSERT_NE(game.getChatLog(), nullptr);
    ASSERT_EQ(game.getChatLog()->entries().size(), 1u);
    const ChatLogEntry& opening = game.getChatLog()->entries()[0];
    EXPECT_EQ(opening.sender, "");
    EXPECT_FALSE(opening.from_player);
    // Either of two lines may open the match, so both are accepted. Seeing one of these texts also
    // shows that a translation was found for the key.
    EXPECT_TRUE(opening.text == "Welcome to the lobby. The battle has begun." ||
                opening.text == "The lobby is open. Good hunting.")
        << opening.text;
    EXPECT_TRUE(capture.containsText("loading texts in "));
    ASSERT_NE(game.getContent().getDefaultStaticObjectSpec(), nullptr);
    EXPECT_EQ(game.getContent().getDefaultStaticObjectSpec()->key, "default");
    // The default kind takes id 0, so kinds read from content follow it: LobbyContentIsRead finds
    // two specs, with the crate at position 1.
    EXPECT_EQ(game.getContent().getDefaultStaticObjectSpec()->getId(), 0);
}

TEST_F(LobbyGame, SeedLineIsTheSameOnEveryRun) {
    start();
    size_t first = indexOf("r=");
    ASSERT_NE(first, std::string::npos);
    // The line is copied out, because the capture goes on collecting while the first game is torn
    // down.
    std::string seedLine = capture.lines()[first];
    // The first game must be gone before another is prepared, since both would use the one session
    // resource group.
    game.uninit();

    // A fresh capture, so the counts below cover the second run alone.
    LogCapture second;
    Game other(&app);
    other.preInit();
    app.prepareModeChange(&other, nullptr);
    ASSERT_FALSE(second.lines().empty());
    // A run writes two r= lines. The first must be the same as in the earlier run, and finding it
    // exactly once among the two shows that the second line carries a different value.
    EXPECT_EQ(std::count(second.lines().begin(), second.lines().end(), seedLine), 1);
    size_t lines = std::count_if(second.lines().begin(), second.lines().end(),
                                 [](const std::string& line) { return line.rfind("r=", 0) == 0; });
    EXPECT_EQ(lines, 2u);
    // The fixture tears down its own game and knows nothing of this one, so the test has to do it.
    other.uninit();
}

// Progress reports pass a time gate, so a run delivers a varying selection of them. The test
// therefore asks for the right order and fractions, not for a complete set.
TEST_F(LobbyGame, ProgressReportsFollowThePhases) {
    start();
    // Every report the gate lets through is one of the steps, with the
    // fraction that step has (or keeps), in order.
    const std::vector<std::pair<std::string, float>> phases = {
        {"start", 0.0f},          {"map config factions", 0.00625f},
        {"aural manager", 0.0125f}, {"particle systems", 0.025f},
        {"game input", 0.025f},   {"input handler", 0.025f},
        {"road networks", 0.03f}, {"world situation", 0.0375f},
        {"world", 0.0375f},
        // The terrain's own steps.
        {"world, load splat texture", 0.0375f}, {"world, surface map", 0.0375f},
        {"world, height map", 0.0375f}, {"world, generate normal map", 0.0375f},
        {"fog", 0.0375f},
        {"visual manager", 0.05f}, {"scene", 0.05f},
        {"world blocks", 0.05f},
        {"interaction", 0.05f},   {"effect system", 0.125f},
        // The visual items and their meshes.
        {"visual items", 0.125f}, {"visual item, debris_plank", 0.125f},
        {"visual item, debris_brick", 0.125f}, {"visual item, debris_metal", 0.125f},
        {"parse visual item mesh, debris_plank.xml", 0.125f}, {"parse visual item mesh, debris_brick.xml", 0.125f},
        {"parse visual item mesh, debris_metal.xml", 0.125f}, {"load visual item mesh, debris_plank.xml", 0.125f},
        {"load visual item mesh, debris_brick.xml", 0.125f}, {"load visual item mesh, debris_metal.xml", 0.125f},
        {"map config resources", 0.15f},
        // The map configuration's own steps.
        {"load map config xml", 0.15f}, {"weapons", 0.15f}, {"weapon, rifle.weapon", 0.15f},
        {"projectiles", 0.15f}, {"grenade, hand_grenade.projectile", 0.15f},
        {"carry_items", 0.15f}, {"vehicles", 0.15f}, {"vehicle, pickup", 0.15f}, {"calls", 0.15f},
        {"include_layer", 0.15f}, {"squad configs", 0.15f}, {"faction resources", 0.15f},
        {"items", 0.15f},
        // The item meshes.
        {"parse weapon mesh, rifle.xml", 0.15f}, {"parse grenade mesh, hand_grenade.xml", 0.15f},
        {"load weapon mesh, rifle.xml", 0.15f}, {"load grenade mesh, hand_grenade.xml", 0.15f},
        {"knife", 0.15f}, {"backpack", 0.15f},
        {"meshes", 0.2f},         {"world objects", 0.25f},
        {"bases", 0.75f},         {"soldiers", 0.75f}, {"soldiers, redfield.xml", 0.75f},
        {"vehicle slot animation binding", 0.75f}, {"weapon animation binding", 0.75f},
        {"soldiers", 0.75f},      {"calls", 0.75f},
        {"settings", 0.95f},      {"done", 1.0f},
        {"profile", 1.0f}};
    // Steps per definition, mesh, faction file or soldier group, and the world
    // loader's own steps, follow the
    // content; which of them the time gate lets through depends on the
    // machine's speed, so they are only held to the running fraction.
    const std::vector<std::string> perItemSteps = {"weapon, ", "grenade, ", "vehicle, ", "visual item, ",
                                                   "parse ",   "load ",    "soldiers, ", "faction, ", "call, ",
                                                   "item, ",   "world loader, "};
    // True for a step whose text begins with one of the prefixes above, such as "weapon,
    // rifle.weapon" with the prefix "weapon, ".
    const auto isPerItemStep = [&](const std::string& text) {
        return std::any_of(perItemSteps.begin(), perItemSteps.end(),
                           [&](const std::string& prefix) { return text.rfind(prefix, 0) == 0; });
    };
    ASSERT_FALSE(listener.reports.empty());
    // The place in the phase list reached so far. It moves forward only, which is what enforces
    // the order, and it matters because texts such as "calls" and "soldiers" occur more than once.
    size_t at = 0;
    float fraction = 0.0f;
    for (const auto& report : listener.reports) {
        // The fraction may stand still but never fall, and this holds for the steps per item as
        // well.
        EXPECT_GE(report.second, fraction) << report.first;
        fraction = report.second;
        // A step per item is let off the strict order if it is not found in the rest of the list.
        // One that is listed ahead is still matched below like any other phase.
        if (std::find(phases.begin() + long(at), phases.end(), report) == phases.end() && isPerItemStep(report.first))
            continue;
        // Skips the phases the gate held back. If "start" is followed by "world" at 0.0375, the
        // place moves from 0 to 8. It stays on the match instead of going one past it, so the same
        // report may arrive twice in a row.
        while (at < phases.size() && phases[at] != report) {
            ++at;
        }
        // An unknown text, a wrong fraction or a phase out of turn runs the search off the end of
        // the list and lands here.
        ASSERT_LT(at, phases.size()) << report.first << " " << report.second;
    }
    // The last step is the one report that has to come through however fast the machine is.
    EXPECT_NE(std::find(listener.reports.begin(), listener.reports.end(), std::make_pair(std::string("done"), 1.0f)),
              listener.reports.end());
}

TEST_F(LobbyGame, LobbyContentIsRead) {
    // Verbose logging is on for the start alone. It is set through a free function and not on the
    // game, so it is switched off again to keep it from carrying over into later tests.
    setVerbose(true);
    start();
    setVerbose(false);
    for (const char* line : {"loading squad configs in ", "loading reward config in ", "adding tag assault, id=2",
                             "adding tag target, id=3", "adding tag denied_in_penalty, id=4", "map config soldiers loaded"}) {
        EXPECT_NE(indexOf(line), std::string::npos) << line;
    }
    // One complaint anywhere in the log fails the test, and the message shows the line that did
    // it.
    for (const std::string& line : capture.lines()) {
        EXPECT_EQ(line.find("CHECK"), std::string::npos) << line;
        EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
    }
    EXPECT_TRUE(capture.containsText("loading weapons in "));
    EXPECT_TRUE(capture.containsText("loading visual items in "));
    // The rifle, the gun the pickup's turret names, the six weapons that
    // only finds and drops bring (one list file for all), then the
    // grenadiers' launcher, which lobs its own impact shell, and the two
    // field tools.
    ASSERT_EQ(game.getContent().getWeaponSpecs().size(), 11u);
    EXPECT_EQ(game.getContent().getWeaponSpecs()[0]->key, "rifle.weapon");
    EXPECT_EQ(game.getContent().getWeaponSpecs()[1]->key, "pickup_gun");
    // The six found weapons take positions 2 to 7, so this is the last of them; the launcher
    // follows at 8 and the two tools at 9 and 10.
    EXPECT_EQ(game.getContent().getWeaponSpecs()[7]->key, "suppressed_carbine.weapon");
    EXPECT_TRUE(game.getContent().getWeaponSpecs()[7]->suppressed);
    ASSERT_NE(game.getContent().getWeaponSpecs()[0]->bullet, nullptr);
    EXPECT_EQ(game.getContent().getWeaponSpecs()[0]->bullet->projectile.resultMode, ProjectileSpec::RESULT_HIT);
    // Winners fire the rifle in the air.
    EXPECT_TRUE(game.getContent().getWeaponSpecs()[0]->hasAnimation(WeaponSpec::STATE_CELEBRATE_SHOOT));
    const WeaponSpec& launcher = *game.getContent().getWeaponSpecs()[8];
    EXPECT_EQ(launcher.key, "grenade_launcher.weapon");
    EXPECT_TRUE(launcher.hasBallistics);
    // Weapons load first, so the launcher's shell comes before the hand
    // grenade.
    ASSERT_EQ(game.getContent().getProjectileSpecs().size(), 3u);
    GrenadeSpec* shell = game.getContent().getProjectileSpecs()[0];
    GrenadeSpec* handGrenade = game.getContent().getProjectileSpecs()[1];
    // Compares pointers: the launcher refers to the very spec in the projectile table, not to a
    // copy of it.
    EXPECT_EQ(launcher.grenade, shell);
    EXPECT_EQ(shell->key, "launcher_shell.projectile");
    EXPECT_EQ(shell->projectile.triggerKind, ProjectileSpec::TRIGGER_IMPACT);
    EXPECT_EQ(handGrenade->key, "hand_grenade.projectile");
    EXPECT_EQ(handGrenade->projectile.triggerKind, ProjectileSpec::TRIGGER_TIME);
    EXPECT_EQ(game.getContent().getProjectileSpecs()[2]->key, "stun_grenade.projectile");
    // Redfield's grenadiers (group 6) alone carry the launcher, beside the
    // hand grenade; nobody throws its shell.
    struct Group {
        // One row per soldier group to look at. The flag says whether the launcher must be in the
        // group's weapon list; if so it has to be there exactly once.
        int32_t faction;
        int32_t group;
        bool launcher;
    };
    // Group 5 is looked at on both sides and must not have the launcher. Group 6 of faction 1 must
    // have it.
    for (const Group& g : {Group{0, 5, false}, Group{1, 5, false}, Group{1, 6, true}}) {
        const SoldierGroup* group = game.getRegistry().getFaction(g.faction)->getSoldierGroup(g.group);
        ASSERT_NE(group, nullptr) << g.faction << " " << g.group;
        const std::vector<WeaponSpec*>& weapons = group->getWeapons();
        EXPECT_EQ(std::count(weapons.begin(), weapons.end(), &launcher), g.launcher ? 1 : 0) << g.group;
        // The stun grenade is listed but weighs nothing: only finds bring it.
        EXPECT_EQ(group->getProjectiles(),
                  (std::vector<GrenadeSpec*>{handGrenade, game.getContent().getProjectileSpecs()[2]}))
            << g.group;
    }
    EXPECT_EQ(game.getContent().getVisualItemCount(), 3);
    EXPECT_NE(indexOf("loading vehicle in pickup.xml"), std::string::npos);
    EXPECT_NE(indexOf("loading static objects in "), std::string::npos);
    // The pickup, the tracked carrier on six wheels and the boat.
    ASSERT_EQ(game.getContent().getVehicleSpecs().size(), 3u);
    EXPECT_EQ(game.getContent().getVehicleSpecs()[1]->key, "carrier");
    // The tire count differs per vehicle: six for the tracked carrier here, four for the pickup
    // below.
    EXPECT_EQ(game.getContent().getVehicleSpecs()[1]->getTireCount(), 6);
    EXPECT_TRUE(game.getContent().getVehicleSpecs()[1]->tracked);
    EXPECT_EQ(game.getContent().getVehicleSpecs()[2]->key, "boat");
    EXPECT_TRUE(game.getContent().getVehicleSpecs()[2]->can_steer_in_water);
    EXPECT_FALSE(game.getContent().getVehicleSpecs()[2]->can_steer_on_ground);
    const VehicleSpec& pickup = *game.getContent().getVehicleSpecs()[0];
    EXPECT_EQ(pickup.key, "pickup");
    EXPECT_EQ(pickup.getTireCount(), 4);
    EXPECT_EQ(pickup.visual.tires.size(), 4u);
    ASSERT_EQ(pickup.turrets.size(), 1u);
    // Index 1 of the weapon table is pickup_gun, checked above, so the turret's weapon name was
    // resolved to the right spec.
    EXPECT_EQ(pickup.turrets[0].weaponIndex, 1);
    EXPECT_TRUE(pickup.hasDriverAndGunner());
    EXPECT_EQ(pickup.events.size(), 1u);
    // The built-in default kind and the crate from the lobby's own list.
    ASSERT_EQ(game.getContent().getStaticObjectSpecs().size(), 2u);
    EXPECT_EQ(game.getContent().getStaticObjectSpecs()[1]->key, "crate.static_object");
    EXPECT_TRUE(game.getContent().getStaticObjectSpecs()[1]->isDestructible());
    EXPECT_EQ(game.getContent().getStaticObjectSpecs()[1]->events.size(), 1u);
    EXPECT_EQ(game.getContent().getSquadConfigs().size(), 3u);
    EXPECT_TRUE(game.getContent().getRewardConfig().getReward(RewardConfig::BASE_CAPTURE).rp.isEnabled());
    EXPECT_EQ(game.getHotkeys().size(), 7u);
    EXPECT_EQ(GameTestAccess::layerTags(game), std::set<std::string>{"layer2.day"});
    EXPECT_EQ(game.getJournal()->getEntryCount(), 1);
    // The lobby has no vehicle spawns: only the opening entry is done.
    EXPECT_EQ(game.getJournal()->getCompletedKeys(), std::vector<std::string>{"start"});
}

TEST_F(LobbyGame, MapWithoutTerrainLayersGetsTheBuiltInSet) {
    start();
    // What a built-in terrain layer must look like. The first row has no alpha texture while the
    // other four name one each, and only asphalt and road are outlined.
    struct Layer {
        const char* texture;
        const char* alpha;
        float scale;
        bool outline;
    };
    const Layer layers[] = {{"dirt.png", "", 0.01f, false},
                            {"grass.png", "terrain5_alpha_grass.png", 0.01f, false},
                            {"sand.png", "terrain5_alpha_sand.png", 0.015f, false},
                            {"asphalt.png", "terrain5_alpha_asphalt.png", 0.01f, true},
                            {"road.png", "terrain5_alpha_road.png", 0.01f, true}};
    const std::vector<TerrainLayer>& actual = game.getBlockGrid().getTerrainLayers();
    ASSERT_EQ(actual.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(actual[i].texture, layers[i].texture);
        EXPECT_EQ(actual[i].alphaTexture, layers[i].alpha);
        // The table holds a single number per layer because the texture is scaled alike along both
        // axes.
        EXPECT_EQ(actual[i].scale, Ogre::Vector2(layers[i].scale, layers[i].scale));
        EXPECT_EQ(actual[i].outline, layers[i].outline);
        EXPECT_EQ(actual[i].outlineColour, Ogre::ColourValue(0.25f, 0.25f, 0.25f, 1.0f));
        EXPECT_FLOAT_EQ(actual[i].decorationDensity, 1.0f);
    }

    // What a built-in surface must look like. The step sounds of a surface are five numbers in a
    // row, of which the table names the first.
    struct Surface {
        float friction;
        Ogre::ColourValue colour;
        float dustSize;
        int32_t firstSound;
        float volume;
    };
    const Surface surfaces[] = {
        {0.15f, Ogre::ColourValue(0.175f, 0.165f, 0.135f, 1.0f), 0.4f, 18, 0.14f},
        {0.08f, Ogre::ColourValue(0.165f, 0.185f, 0.165f, 1.0f), -1.0f, 29, 0.175f},
        {0.09f, Ogre::ColourValue(0.225f, 0.185f, 0.14f, 1.0f), 0.8f, 18, 0.14f},
        {0.25f, Ogre::ColourValue(0.225f, 0.225f, 0.225f, 1.0f), -1.0f, 23, 0.245f},
        {0.3f, Ogre::ColourValue(0.165f, 0.165f, 0.165f, 1.0f), -1.0f, 23, 0.245f},
        {0.2f, Ogre::ColourValue(0.225f, 0.225f, 0.225f, 1.0f), -1.0f, 23, 0.245f},
        {0.18f, Ogre::ColourValue(0.1f, 0.1f, 0.1f, 1.0f), -1.0f, 23, 0.245f}};
    // Five surfaces for the five terrain layers, then one for platforms at index 5 and one for
    // static objects at index 6, as the last two checks confirm.
    ASSERT_EQ(getSurfaceCount(), 7);
    for (int32_t i = 0; i < 7; ++i) {
        EXPECT_FLOAT_EQ(getSurfaceFriction(i), surfaces[i].friction) << i;
        EXPECT_EQ(getSurfaceColor(i), surfaces[i].colour) << i;
        EXPECT_FLOAT_EQ(getSurfaceStepDustSize(i), surfaces[i].dustSize) << i;
        EXPECT_FLOAT_EQ(getSurfaceStepSoundVolume(i), surfaces[i].volume) << i;
        EXPECT_FLOAT_EQ(getSurfaceDrag(i), 0.0f);
        EXPECT_EQ(getSurfaceTagId(i), -1);
        // Any of the five sounds may be picked, so only the range can be checked: a first sound of
        // 18 allows 18 to 22.
        int32_t sound = pickSurfaceStepSound(i);
        EXPECT_GE(sound, surfaces[i].firstSound);
        EXPECT_LT(sound, surfaces[i].firstSound + 5);
    }
    // Dust colours are compared for surfaces 0 and 2, the two rows with a positive dust size; the
    // others have -1.
    EXPECT_EQ(getSurfaceStepDustColor(0), Ogre::ColourValue(0.333f, 0.315f, 0.261f, 0.9f));
    EXPECT_EQ(getSurfaceStepDustColor(2), Ogre::ColourValue(0.47f, 0.38f, 0.29f, 1.0f));
    EXPECT_EQ(getPlatformSurfaceIndex(), 5);
    EXPECT_EQ(getStaticObjectSurfaceIndex(), 6);
}

TEST_F(LobbyGame, MapTerrainLayersReplaceAnEarlierList) {
    // The lobby map has no terrain layers of its own: the list left from
    // before goes and the built-in set takes its place.
    game.getBlockGrid().getTerrainLayers().emplace_back("mud.png", "", 0.02f, 0.02f);
    start();
    // Five and not six: the mud layer added before the start was dropped, not kept in front of the
    // built-in set.
    ASSERT_EQ(game.getBlockGrid().getTerrainLayers().size(), 5u);
    EXPECT_EQ(game.getBlockGrid().getTerrainLayers()[0].texture, "dirt.png");
}

TEST_F(LobbyGame, LagModeWords) {
    // The words passed as arguments and the lag mode that must come out of them.
    struct Case {
        std::vector<std::string> words;
        int32_t mode;
    };
    // Without a known word the mode is 2. In both pairs the result is that of the later word:
    // smooth then instant gives 1, old then smooth gives 2. The last row shows that a capital
    // letter keeps a word from matching.
    const Case cases[] = {
        {{}, 2},
        {{"old_lag_mode"}, 0},
        {{"unstable_client_mode_smooth", "unstable_client_mode_instant"}, 1},
        {{"old_lag_mode", "unstable_client_mode_smooth"}, 2},
        {{"Old_lag_mode"}, 2},
    };
    for (const Case& c : cases) {
        // The mode is settled while a game starts, so each case needs a game of its own. The
        // fixture's game is never started in this test and so does not hold the session resources.
        Game other(&app);
        app.arguments() = c.words;
        // Emptied for each case, or a line from an earlier case with the same mode could satisfy
        // the check.
        capture.clear();
        other.preInit();
        app.prepareModeChange(&other, nullptr);
        EXPECT_EQ(other.getLagMode(), c.mode);
        EXPECT_TRUE(capture.contains("* lag mode=" + std::to_string(c.mode)));
        // Has to happen inside the loop, before the next case prepares another game in the same
        // session resource group.
        other.uninit();
    }
}

TEST_F(LobbyGame, ModeWordsMustMatchExactly) {
    // The named map configuration is read in place of the map's own.
    TestSupport::TempFolder folder;
    folder.write("other_config.xml", "<map_config />");
    app.arguments() = {"mapmode", "DebugMode", "no_simulation", "map_config=other_config.xml"};
    // Not done through start, because the folder has to be added to the session resource group
    // between the two calls: after preInit and before the preparation looks for the map
    // configuration.
    game.preInit();
    Ogre::ResourceGroupManager::getSingleton().addResourceLocation(folder.path(), "FileSystem",
                                                                   ContentTables::getSessionResourceGroup());
    app.prepareModeChange(&game, &listener);
    // The configuration is read three times during one preparation, and all three must take the
    // named file from the temporary folder.
    EXPECT_EQ(std::count(capture.lines().begin(), capture.lines().end(),
                         "loading map config " + folder.file("other_config.xml")),
              3);
    EXPECT_TRUE(game.isMapMode());
    // The word was given as DebugMode. Words are compared with their case, so it switches nothing
    // on.
    EXPECT_FALSE(game.isDebugMode());
    EXPECT_TRUE(game.isNoSimulation());
    EXPECT_EQ(game.getMapConfigName(), "other_config.xml");
    // Map viewing: no soldiers, the local machine is a player.
    EXPECT_EQ(game.getMatchSettings().max_soldiers, 0);
    ASSERT_FALSE(game.getUserInitData().empty());
    EXPECT_TRUE(game.getUserInitData()[0].isActive());
}

TEST_F(LobbyGame, UninitTearsDownEverything) {
    start();
    // Objects of the map are alive until the teardown deletes them.
    GameTestAccess::staticObjects(game).push_back(new StaticObject(&game));
    GameTestAccess::staticObjects(game).push_back(new StaticObject(&game));
    // So is the plate of a dropped shield, which the weapon holds.
    WeaponSpec shielded;
    // One shield entry is enough for setSpec to make a shield object. The spec stays on this stack
    // frame until after uninit, so it outlives the weapon that refers to it.
    shielded.shields.resize(1);
    Weapon* dropped = new Weapon();
    // The weapon gets its game before its spec, since setSpec below already builds the shield
    // object.
    dropped->setup("weapon", &game);
    dropped->setSpec(&shielded);
    ASSERT_NE(dropped->getShieldObject(0), nullptr);
    // From here on the weapon belongs to the game's teardown; the test does not delete it.
    game.addWeapon(dropped);
    // Drops the lines of the start, so the searches and the last line below speak of the teardown
    // alone.
    capture.clear();
    game.uninit();
    size_t check = indexOf("check = ");
    ASSERT_NE(check, std::string::npos);
    // Must read 0 even with the two static objects, the weapon and its shield added above, and has
    // to be logged before the closing line.
    EXPECT_EQ(capture.lines()[check], "check = 0");
    EXPECT_LT(check, indexOf("game uninitialized"));
    EXPECT_EQ(capture.lines().back(), "game uninitialized");
    // The registry is shared by all games, so the teardown has to empty it as well as the game's
    // own members.
    EXPECT_EQ(getSurfaceCount(), 0);
    EXPECT_EQ(game.getBlockGrid().getWorld(), nullptr);
    EXPECT_EQ(game.getBlockGrid().getFog(), nullptr);
    EXPECT_TRUE(game.getBlockGrid().getWorldBlocks().empty());
    EXPECT_TRUE(game.getRegistry().getCharacters().empty());
    EXPECT_TRUE(game.getRegistry().getPersons().empty());
    EXPECT_TRUE(game.getRegistry().getFactions().empty());
    EXPECT_EQ(game.getRegistry().getAiSystem(), nullptr);
    EXPECT_EQ(game.getRegistry().getInteraction(), nullptr);
    EXPECT_EQ(game.getGameInput(), nullptr);
    EXPECT_EQ(game.getInputHandler(), nullptr);
    EXPECT_EQ(game.getHud(), nullptr);
    EXPECT_EQ(game.getCrosshair(), nullptr);
    EXPECT_EQ(game.getChatLog(), nullptr);
    EXPECT_EQ(game.getVisualManager(), nullptr);
    EXPECT_EQ(game.getEffectSystem(), nullptr);
    EXPECT_EQ(game.getAuralManager(), nullptr);
    EXPECT_EQ(game.getBodyParticleSystem(), nullptr);
    EXPECT_EQ(game.getItemParticleSystem(), nullptr);
    EXPECT_EQ(game.getBlockGrid().getRoadNetwork(), nullptr);
    EXPECT_EQ(game.getRegistry().getWorldSituation(), nullptr);
    EXPECT_EQ(game.getSummaryStats(), nullptr);
    // The group must be gone for another game in the same process to set up its session from the
    // start, as several tests here do.
    EXPECT_FALSE(
        Ogre::ResourceGroupManager::getSingleton().resourceGroupExists(ContentTables::getSessionResourceGroup()));
}

TEST_F(LobbyGame, FirstTickOnlyServicesTheHost) {
    // The host arrives with no tick taken yet, so the next call is the first tick.
    RecordingHost& host = startOnline();
    game.tick(2.0f * STEP);
    EXPECT_EQ(host.updates, 1);
    EXPECT_EQ(host.frameStates, 0);
    game.tick(2.0f * STEP);
    EXPECT_EQ(host.updates, 2);
    // The frame state starts with the second tick, so it stays one behind: after n ticks the host
    // has n updates and n - 1 frame states. The pause test below counts on this.
    EXPECT_EQ(host.frameStates, 1);
}

// Watches the timer from outside, since the coarse update itself leaves nothing else to read here.
TEST_F(LobbyGame, InactiveBlocksGetTheirCoarseUpdateEveryTwoSeconds) {
    RecordingHost& host = startOnline();
    std::vector<int> coarseUpdates;
    float previous = game.getInactiveBlockTimer();
    EXPECT_EQ(previous, 0.0f);
    // 250 steps are a little over four seconds, enough for the first firing and two more.
    for (int update = 1; update <= 250; ++update) {
        game.update(STEP);
        // The timer only rises when it fires: its period is added.
        if (game.getInactiveBlockTimer() > previous) {
            coarseUpdates.push_back(update);
        }
        previous = game.getInactiveBlockTimer();
    }
    // The timer starts at 0 and so fires on the first update. Its period of 2 s is 120 steps of
    // 1/60 s, which puts the next firings at 1 + 120 = 121 and 121 + 120 = 241.
    EXPECT_EQ(coarseUpdates, (std::vector<int>{1, 121, 241}));
    // Every update sends the recorded events.
    EXPECT_EQ(host.interactionStreams, 250);
}

TEST_F(LobbyGame, TimersFireOnTheFirstUpdate) {
    start();
    // The summary goes on from the time an earlier game left in its profile.
    const float summaryBefore = game.getSummaryStats()->getTimePlayed();
    game.update(STEP);
    // The timer fired on this first update and stands at a full second again, with no step taken
    // off yet.
    EXPECT_FLOAT_EQ(game.getStatsTimer(), 1.0f);
    // The match start set the staying-alive reward a minute ahead.
    EXPECT_FLOAT_EQ(game.getStayingAliveTimer(), 60.0f - STEP);
    ASSERT_EQ(game.getUserStats().size(), 1u);
    // Time played is credited a whole second at a time when the timer fires, so after a single
    // step of 1/60 s it already reads 1.
    EXPECT_FLOAT_EQ(game.getUserStats()[0].getTimePlayed(), 1.0f);
    EXPECT_FLOAT_EQ(game.getSummaryStats()->getTimePlayed(), summaryBefore + 1.0f);
    // Sixty updates in all, and still the first credit only.
    runUpdates(59);
    EXPECT_FLOAT_EQ(game.getUserStats()[0].getTimePlayed(), 1.0f);
    // Sixty steps of 1/60 s leave the timer a rounding above 0.
    runUpdates(2);
    EXPECT_FLOAT_EQ(game.getUserStats()[0].getTimePlayed(), 2.0f);
}

TEST_F(LobbyGame, DayAdvancesExceptInMapMode) {
    start();
    float before = game.getDayAngle();
    game.update(STEP);
    // The angle makes a full turn of 2 pi in getDayDuration seconds, so one step adds that speed
    // times STEP.
    EXPECT_FLOAT_EQ(game.getDayAngle(), before + 2.0f * Ogre::Math::PI / game.getDayDuration() * STEP);
}

TEST_F(LobbyGame, MapModeHoldsTheTimeOfDay) {
    start({"mapmode"});
    runUpdates(30);
    // Thirty updates ran, yet the angle is a single step past its start of 0.7 pi. In map mode the
    // time of day does not go on with the updates.
    EXPECT_FLOAT_EQ(game.getDayAngle(), 0.7f * Ogre::Math::PI + 2.0f * Ogre::Math::PI / game.getDayDuration() * STEP);
}

TEST_F(LobbyGame, FogOfTheGameAgesWithItsUpdate) {
    start();
    // A source of faction 0 in the middle of the map, which is 1024 wide. It starts with radius 0,
    // as the pause test shows.
    game.getBlockGrid().getFog()->addSource(0, Ogre::Vector3(512.0f, 0.0f, 512.0f));
    runUpdates(60);
    ASSERT_EQ(game.getBlockGrid().getFog()->getSources().size(), 1u);
    // After one second of updates the radius has grown to about 75; the tolerance leaves room for
    // how the sixty steps add up.
    EXPECT_NEAR(game.getBlockGrid().getFog()->getSources()[0].radius, 75.0f, 0.5f);
    // Starts at -1, a value no faction has, so reading 0 afterwards proves that getFog wrote the
    // owner of the fog.
    int32_t id = -1;
    EXPECT_GT(game.getBlockGrid().getBlockAt(Ogre::Vector3(512.0f, 0.0f, 512.0f))->getFog(&id), 0.49f);
    EXPECT_EQ(id, 0);
}

TEST_F(LobbyGame, InputWithoutHudFocusGoesToTheInputHandler) {
    start();
    // All fields are zero. The test is about where the event goes and whether it counts as used,
    // not about a certain key.
    KeyEvent key{};
    EXPECT_TRUE(game.keyPressed(key));
    EXPECT_TRUE(game.keyReleased(key));
    // The game object stays usable after its teardown. The fixture will see that the world is gone
    // and not call uninit again.
    game.uninit();
    // With neither HUD nor input handler a key still counts as used.
    EXPECT_TRUE(game.keyPressed(key));
}

TEST_F(LobbyGame, PauseStopsTheSimulationButNotTheNetwork) {
    start();
    // One update first, so the timers have fired and stand at values that a running simulation
    // would visibly change.
    game.update(STEP);
    // Added after that update, so its radius is still 0 and any growth during the pause would
    // show.
    game.getBlockGrid().getFog()->addSource(0, Ogre::Vector3(512.0f, 0.0f, 512.0f));
    game.setPaused(true);
    ASSERT_TRUE(game.isPaused());
    // A host joins while paused; pausing is only refused while one exists.
    RecordingHost* host = new RecordingHost();
    game.setNetworkHost(host);
    // Uses up the first tick, which services the host but sends no frame state.
    game.tick(2.0f * STEP);
    float statsTimer = game.getStatsTimer();
    float stayingAlive = game.getStayingAliveTimer();
    float inactiveBlocks = game.getInactiveBlockTimer();
    float dayAngle = game.getDayAngle();
    for (int i = 0; i < 120; ++i) {
        game.update(STEP);
        // A tick covers two steps, so it is called on every second update: 60 ticks for the 120
        // updates.
        if (i % 2 == 0) {
            game.tick(2.0f * STEP);
        }
    }
    // These are compared exactly and not within a tolerance, because a paused game must not touch
    // the values at all.
    EXPECT_EQ(game.getStatsTimer(), statsTimer);
    EXPECT_EQ(game.getStayingAliveTimer(), stayingAlive);
    EXPECT_EQ(game.getInactiveBlockTimer(), inactiveBlocks);
    EXPECT_EQ(game.getDayAngle(), dayAngle);
    EXPECT_FLOAT_EQ(game.getUserStats()[0].getTimePlayed(), 1.0f);
    EXPECT_EQ(game.getBlockGrid().getFog()->getSources()[0].radius, 0.0f);
    EXPECT_EQ(host->interactionStreams, 0);
    // The network is serviced and the frame state sent all the same.
    EXPECT_EQ(host->updates, 61);
    // One tick before the loop and 60 in it give 61 updates; the first tick sent no frame state,
    // which leaves 60.
    EXPECT_EQ(host->frameStates, 60);

    // Ending a pause works with a host present. Starting one is refused without an error, so the
    // flag simply stays false.
    game.setPaused(false);
    EXPECT_FALSE(game.isPaused());
    game.setPaused(true);
    EXPECT_FALSE(game.isPaused());
}

TEST_F(LobbyGame, SaveBeforeExitWithoutALocalSoldier) {
    start();
    capture.clear();
    game.beforeExit();
    // The whole log is compared, so nothing but the question and the refusal may be written.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"save before exit?", "- nope"}));
    MatchSettings relaxed = game.getMatchSettings();
    // Without this setting a living local player is no longer required, so the refusal line must
    // not appear.
    relaxed.ensure_alive_local_player_for_save = false;
    game.restartMatch(relaxed);
    // Clears what the restart has logged, since the next check again compares the whole log.
    capture.clear();
    game.beforeExit();
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"save before exit?"}));
}

TEST_F(LobbyGame, PlatformGoesIntoEveryBlockItTouches) {
    start();
    // A deck across the corner of four blocks (blocks are 1024 / 30 wide).
    Platform deck;
    // A block is about 34.13 wide. 60 / 34.13 = 1.76 and 80 / 34.13 = 2.34, so the triangle spans
    // columns and rows 1 and 2. Its long side runs through the point where the four blocks meet,
    // so one of them is touched at that corner only, and still has to hold the deck.
    deck.addVertex(Ogre::Vector3(60.0f, 5.0f, 60.0f));
    deck.addVertex(Ogre::Vector3(80.0f, 5.0f, 60.0f));
    deck.addVertex(Ogre::Vector3(80.0f, 5.0f, 80.0f));
    deck.addTriangle(0, 1, 2);
    // Checked before the deck is handed on, so a deck that was refused does not reach the blocks.
    ASSERT_TRUE(deck.finalize());
    // The blocks keep this plain pointer to an object on the stack, which is why they are cleared
    // at the end of the test.
    game.addPlatformToBlocks(&deck);
    int32_t holding = 0;
    for (WorldBlock* block : game.getBlockGrid().getWorldBlocks()) {
        const std::vector<Platform*>& platforms = block->getPlatforms();
        if (std::find(platforms.begin(), platforms.end(), &deck) != platforms.end()) {
            ++holding;
            int32_t column = -1;
            int32_t row = -1;
            block->getGridIndex(column, row);
            // Together with the count of four below this names the exact blocks: both columns with
            // both rows.
            EXPECT_TRUE(column >= 1 && column <= 2 && row >= 1 && row <= 2) << column << " " << row;
        }
    }
    EXPECT_EQ(holding, 4);
    // The deck goes before the game does: the blocks let go of it.
    for (WorldBlock* block : game.getBlockGrid().getWorldBlocks()) {
        block->clearStaticContent();
    }
}

// The number after the name's prefix; -1 when the name has another prefix.
int32_t numberAfter(const std::string& prefix, const std::string& name) {
    // With the prefix soldierEntity, soldierEntity12 gives 12. The bare prefix gives -1 too, as
    // stoi would throw on the empty rest.
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size())
        return -1;
    return std::stoi(name.substr(prefix.size()));
}

TEST_F(LobbyGame, CreatedSoldiersStandOnTheGroundWithTheirModel) {
    start();
    // Must come before any soldier is created, because the recording manager has to be in place to
    // see the visuals being made.
    TestSupport::RecordingVisualManager& visuals = loadSoldierModel(game);
    const ModelBlueprint& blueprint = *game.getContent().getModels().at("soldier");
    const Ogre::ColourValue colour(0.25f, 0.5f, 0.75f);

    std::unique_ptr<Character> first(game.createCharacter("soldier", 1, 2, colour));
    std::unique_ptr<Character> second(game.createCharacter("soldier", 0, 0, colour));
    // Names and item names count on over the program's life.
    const int32_t number = numberAfter("soldierEntity", first->getName());
    // The starting number depends on what ran earlier in the same process, so the test takes it
    // from the first soldier and expects the later names relative to it.
    ASSERT_GE(number, 1);
    EXPECT_EQ(second->getName(), "soldierEntity" + std::to_string(number + 1));
    EXPECT_EQ(first->getModelIndex(), 1);
    EXPECT_EQ(first->getSoldierGroupId(), 2);

    // Each soldier asks for one character visual and one item visual, the latter for its knife, so
    // entry i of both lists belongs to soldier i.
    ASSERT_EQ(visuals.characterVisuals.size(), 2u);
    ASSERT_EQ(visuals.itemVisuals.size(), 2u);
    const Character* soldiers[] = {first.get(), second.get()};
    for (size_t i = 0; i < 2; ++i) {
        const Character& soldier = *soldiers[i];
        SCOPED_TRACE(soldier.getName());
        const Ogre::Vector3 position = soldier.getPosition();
        // The exact spot is not fixed, so the soldier is held to a square of 30 by 30.
        EXPECT_GE(position.x, 230.0f);
        EXPECT_LE(position.x, 260.0f);
        EXPECT_GE(position.z, 200.0f);
        EXPECT_LE(position.z, 230.0f);
        // Whatever the spot, the height must be that of the ground, or of an object standing
        // there, at the soldier's own x and z.
        EXPECT_FLOAT_EQ(position.y, game.getBlockGrid().getGroundHeightWithObject(position, nullptr, nullptr));

        // The skeleton is the model's, bound to the visual's voxel objects.
        const Skeleton& skeleton = *soldier.getSkeleton();
        ASSERT_EQ(skeleton.bones().size(), blueprint.skeleton->bones().size());
        for (size_t bone = 0; bone < skeleton.bones().size(); ++bone) {
            // Names and ids are compared by value, bone by bone, since the soldier has a skeleton
            // of its own built after the blueprint's.
            EXPECT_EQ(skeleton.bones()[bone]->name, blueprint.skeleton->bones()[bone]->name);
            EXPECT_EQ(skeleton.bones()[bone]->id, blueprint.skeleton->bones()[bone]->id);
        }
        EXPECT_EQ(skeleton.particleSystem().sticks().size(), blueprint.skeleton->particleSystem().sticks().size());
        EXPECT_TRUE(skeleton.ownsVoxelObjects());
        // Animations, unlike the skeleton, are shared: the soldier must hand out the address of
        // the blueprint's own entry.
        EXPECT_EQ(soldier.findAnimation(67), &blueprint.animations.at(67));

        const TestSupport::RecordingVisualManager::CharacterVisual& visual = visuals.characterVisuals[i];
        EXPECT_EQ(visual.character, &soldier);
        EXPECT_EQ(visual.meshName, "soldierSubManualObject0Mesh");
        EXPECT_EQ(visual.colour, colour);
        EXPECT_EQ(visual.blueprint, &blueprint);
        EXPECT_NE(soldier.getVisual(), nullptr);

        const FreeItem* knife = soldier.getKnife();
        ASSERT_NE(knife, nullptr);
        EXPECT_GE(numberAfter("FreeItem", knife->getName()), 1);
        EXPECT_EQ(knife->getGame(), &game);
        // The visual must have been made for this very knife object, not merely for one with the
        // same model.
        EXPECT_EQ(visuals.itemVisuals[i].item, knife);
        EXPECT_EQ(visuals.itemVisuals[i].modelName, "knife");
        EXPECT_EQ(visuals.itemVisuals[i].texture, "");
        EXPECT_NE(knife->getVisualObject(), nullptr);
    }
    EXPECT_EQ(numberAfter("FreeItem", second->getKnife()->getName()),
              numberAfter("FreeItem", first->getKnife()->getName()) + 1);
    // The test owns the soldiers, so it deletes them while the game they belong to is still up.
    first.reset();
    second.reset();
    game.uninit();

    // A game of its own goes on counting.
    Game other(&app);
    other.preInit();
    app.prepareModeChange(&other, nullptr);
    loadSoldierModel(other);
    std::unique_ptr<Character> third(other.createCharacter("soldier", 0, 0, colour));
    // Two soldiers came before, so this one has number + 2: neither the teardown nor a new game
    // resets the count.
    EXPECT_EQ(third->getName(), "soldierEntity" + std::to_string(number + 2));
    third.reset();
    other.uninit();

    // The capture has run since the fixture was built, so this covers the start, the soldiers and
    // the teardown of both games.
    for (const std::string& line : capture.lines()) {
        EXPECT_EQ(line.find("CHECK"), std::string::npos) << line;
        EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
    }
}

// A change in what the lobby's content builds shows here line by line.
// ZKT_UPDATE_GOLDEN=1 rewrites the listing after a deliberate change.
TEST_F(LobbyGame, InitBuildsTheGoldenContentListing) {
    start();
    ASSERT_EQ(game.state(), ApplicationMode::INITIALISED);
    // The fixture moves the test into a working folder of its own, so the path starts from the
    // folder that was current before. That has to be the one that contains tests/game.
    const std::string golden = workingFolder.previousWorkingFolder() + "/tests/game/lobby_content.golden";
    const std::string listing = contentListing(game);
    if (std::getenv("ZKT_UPDATE_GOLDEN")) {
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete when it is read back below. A run that rewrites the listing therefore compares
        // it with itself.
        std::ofstream(golden) << listing;
    }
    std::ifstream in(golden);
    // A missing file stops the test and prints the path that was tried.
    ASSERT_TRUE(in.good()) << golden;
    std::ostringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(listing, expected.str());
}

// Both sides may call both radio calls; the strike drops the package's hand
// grenade, and every comment of both calls is translated.
TEST_F(LobbyGame, BothSidesCallTheStrikeAndTheReinforcements) {
    start();
    ASSERT_EQ(game.state(), ApplicationMode::INITIALISED);
    ASSERT_EQ(game.getContent().getCallSpecs().size(), 2u);
    for (const auto& entry : game.getRegistry().getFactions()) {
        // The group's list must hold the same spec pointers in the same order as the content
        // table, so a call left out or listed the other way round fails.
        EXPECT_EQ(entry.second->getSoldierGroup(0)->getCalls(), game.getContent().getCallSpecs()) << entry.first;
    }
    for (const CallSpec* call : game.getContent().getCallSpecs()) {
        // Checked first, because the comment of round 0 is read on the next line.
        ASSERT_EQ(call->rounds.size(), 1u) << call->key;
        for (const std::string& text : {call->acknowledgeComment, call->launchComment, call->rounds[0].spawnComment}) {
            EXPECT_FALSE(text.empty()) << call->key;
            // The comments are keys into the translated texts; a count of 1 means that the key has
            // a translation.
            EXPECT_EQ(game.getTexts().count(text), 1) << call->key << " " << text;
        }
    }
    const CallRound& strike = game.getContent().getCallSpec(0)->rounds[0];
    EXPECT_EQ(strike.instanceClass, 0);
    // The round names its projectile by index. Index 0 is the launcher's shell, which is loaded
    // along with the weapons, so the hand grenade is 1.
    EXPECT_EQ(strike.indexes, std::vector<int32_t>{1});
    EXPECT_EQ(game.getContent().getProjectileSpec(1)->key, "hand_grenade.projectile");
}

// Each side's command speaks every faction text, and the compass words the
// attack orders name are translated.
TEST_F(LobbyGame, FactionsSpeakTheirCommandTexts) {
    start();
    ASSERT_EQ(game.state(), ApplicationMode::INITIALISED);
    // Keys of the command's dialogue. They are matched as whole strings, so each must be spelled
    // exactly as here, commas included.
    const char* const KEYS[] = {"new attack orders",
                                "comms have been restored",
                                "enemy comms have been restored",
                                "comms have been destroyed",
                                "enemy comms have been destroyed, by us",
                                "enemy vehicle spotted, near base",
                                "enemy vehicle spotted, not near base",
                                "we captured a base",
                                "enemy captured a base",
                                "neutral captured a base"};
    ASSERT_EQ(game.getRegistry().getFactions().size(), 2u);
    for (const auto& entry : game.getRegistry().getFactions()) {
        // An empty text is what would betray a missing entry, so each side has to give a text for
        // all ten keys.
        for (const char* key : KEYS)
            EXPECT_FALSE(entry.second->getDialogueText(key).empty()) << entry.first << " " << key;
        EXPECT_EQ(entry.second->getSoldierGroup(0)->getSpawnScore(), 0.0f);
    }
    for (const char* word : {"east", "northeast", "north", "northwest", "west", "southwest", "south", "southeast"})
        EXPECT_EQ(game.getTexts().count(word), 1) << word;
}

// Each side's weapon rack offers its soldiers' group: weapons, then
// grenades, then carry items, each cheapest first.
TEST_F(LobbyGame, EachSidesWeaponRackListsItsOffer) {
    // Replaces the lobby with another map of the package. It has to be set before start, which
    // loads the map.
    game.setMapResourceLocation("media/packages/vanilla/maps/crossing");
    start();
    ASSERT_EQ(game.state(), ApplicationMode::INITIALISED);
    std::vector<const Placement*> racks;
    // Supply points are stored with the block they lie in, so the whole grid is searched for those
    // of kind 1.
    for (int32_t row = 0; row < BlockGrid::BLOCK_GRID_SIZE; ++row)
        for (int32_t column = 0; column < BlockGrid::BLOCK_GRID_SIZE; ++column)
            for (const Placement& point : game.getBlockGrid().getBlock(column, row)->getItemSupplyPoints())
                if (point.kind == 1)
                    racks.push_back(&point);
    ASSERT_EQ(racks.size(), 2u);
    // The order of the search depends on the grid. Sorting by z gives the racks a fixed order, and
    // the loop below uses the faction's number as an index into it.
    std::sort(racks.begin(), racks.end(),
              [](const Placement* a, const Placement* b) { return a->position.z < b->position.z; });
    // The first rack names no soldier group while the second names the riflemen, yet both must
    // come to the same offer.
    EXPECT_EQ(racks[0]->soldierGroup, "");
    EXPECT_EQ(racks[1]->soldierGroup, "rifleman");
    for (int32_t faction : {0, 1}) {
        Person* person = game.getRegistry().createPerson();
        person->setFactionId(faction);
        person->setSoldierGroup(game.getRegistry().getFaction(faction)->findSoldierGroupId("rifleman"));
        // A bare character on the stack is enough as a customer; its faction and soldier group
        // come from the person lent to it.
        Character customer;
        customer.setPerson(person);
        std::vector<ItemKey> offer;
        listPlacementItems(*racks[size_t(faction)], &customer, &game, offer);
        std::string listed;
        for (const ItemKey& key : offer)
            listed += " " + game.getContent().getItemSpecification(key)->key;
        EXPECT_EQ(listed, " rifle.weapon medical_kit.weapon repair_tool.weapon hand_grenade.projectile"
                          " vest.carry_item opened_orders.carry_item sealed_orders.carry_item documents.carry_item")
            << faction;
        // The person came from the registry, so the character gives it back before it goes out of
        // scope at the end of the round.
        customer.setPerson(nullptr);
    }
}

// Fernhill's shieldmen on crossing are riflemen who always carry the
// shield, a quiet secondary with one plate that never runs out; Redfield has
// none.
TEST_F(LobbyGame, CrossingsShieldmenCarryTheShield) {
    game.setMapResourceLocation("media/packages/vanilla/maps/crossing");
    start();
    ASSERT_EQ(game.state(), ApplicationMode::INITIALISED);
    // Looked up by its key, because the position in the table depends on the weapons the map
    // brings.
    const WeaponSpec* shield = nullptr;
    for (const WeaponSpec* spec : game.getContent().getWeaponSpecs())
        if (spec->key == "shield.weapon")
            shield = spec;
    ASSERT_NE(shield, nullptr);
    // Slot 1 is the secondary slot, which is where equipPerson has to put the shield further down.
    EXPECT_EQ(shield->getSlot(), 1);
    EXPECT_EQ(shield->shields.size(), 1u);
    EXPECT_EQ(shield->getProjectileSpec(), nullptr);
    EXPECT_TRUE(shield->suppressed);
    EXPECT_EQ(shield->magazine_size, -1);
    // The lookup gives -1 for a group the faction does not have.
    EXPECT_EQ(game.getRegistry().getFaction(1)->findSoldierGroupId("shieldman"), -1);
    const int32_t group = game.getRegistry().getFaction(0)->findSoldierGroupId("shieldman");
    ASSERT_GE(group, 0);
    Person* person = game.getRegistry().createPerson();
    person->setFactionId(0);
    person->setSoldierGroup(group);
    // Arms the person by the rules of its soldier group, so faction and group must be set before
    // this call.
    game.equipPerson(person);
    const WeaponSpec* primary = game.getContent().getWeaponSpec(person->getPrimaryWeaponIndex());
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->key, "rifle.weapon");
    EXPECT_EQ(person->getSecondaryWeaponIndex(), shield->getIndex());
    EXPECT_EQ(person->getSecondaryWeaponAmount(), 1);
    EXPECT_EQ(game.getTexts().count("shieldman"), 1);
    // Only lines that mention the shield are looked at, but these must be free of warnings as well
    // as errors.
    for (const std::string& line : capture.lines()) {
        if (line.find("shield") == std::string::npos)
            continue;
        for (const char* severity : {"CHECK", "ERROR", "WARNING"})
            EXPECT_EQ(line.find(severity), std::string::npos) << line;
    }
}

// Started without AI so that no soldiers are made and the state of the first match can be compared
// exactly.
TEST_F(LobbyGame, FirstMatchOfTheLobbyAndItsChecks) {
    start({"no_ai"});
    // Without AI only the over-capacity persons (none) are made, and each
    // side holds its base.
    EXPECT_EQ(game.getMatchSettings().max_soldiers, -1);
    EXPECT_TRUE(game.getRegistry().getPersons().empty());
    ASSERT_EQ(game.getRegistry().getGovernAreas().size(), 2u);
    // The two areas must have different owners, without fixing which side holds which base.
    EXPECT_NE(game.getRegistry().getGovernAreas()[0]->getOwnerId(),
              game.getRegistry().getGovernAreas()[1]->getOwnerId());
    EXPECT_EQ(game.getSaveGameName(), "_default.save");
    // Callers check the faction count: a record that does not match halts.
    MatchSettings three;
    // Two factions are loaded, so a record with three cannot be matched to them. startMatch logs
    // both counts before it throws.
    three.factions.resize(3);
    EXPECT_ANY_THROW(game.startMatch(three, UserInitData(), true, "", false));
    EXPECT_TRUE(capture.contains("ERROR, match settings faction count mismatch, 2 loaded in game, match has 3"));
}

TEST_F(LobbyGame, KindOneServerStartsTheNextMatchAMinuteAfterAWin) {
    // The timed restart is expected for this kind of game, so the test stops if the application's
    // default is another one.
    ASSERT_EQ(app.gameKind(), Application::GAME_KIND_QUICK_MATCH);
    start({"no_ai"});
    // A server must be present for the restart to happen as it does online.
    game.setNetworkHost(new TestSupport::TestServer());
    // A restart with the game's own record (the reset empties it): the
    // first free save folder, as the console's start_game.
    game.restartMatch(game.getMatchSettings());
    // The first match ran under _default.save; the restart moves on to a numbered name.
    ASSERT_EQ(game.getSaveGameName(), "battle0.save");
    capture.clear();
    // What declare_winner 0 applies.
    game.getRegistry().getInteraction()->factionWon(0, 0, false);
    ASSERT_TRUE(game.isGameOver());
    // 59 * 60 = 3540 updates are 59 seconds, just short of the minute, so the won match must still
    // stand.
    runUpdates(59 * 60);
    EXPECT_EQ(indexOf("restarting server at match start"), std::string::npos);
    EXPECT_TRUE(game.isGameOver());
    // Brings the total to 3601 updates, one more than a minute needs, which leaves room for
    // rounding in the timer.
    runUpdates(61);
    size_t at = 0;
    for (const char* line : {"restarting server at match start", "game reset", "savename battle0.save",
                             "new game created"}) {
        // Each search goes on from the line found before, so the four lines must come in this
        // order.
        at = indexOf(line, at);
        ASSERT_NE(at, std::string::npos) << line;
    }
    // Once: no game.xml was written, so battle0 serves again.
    EXPECT_EQ(indexOf("restarting server at match start", indexOf("restarting server at match start") + 1),
              std::string::npos);
    // The new match clears the win as well; without that the minute would begin again.
    EXPECT_FALSE(game.isGameOver());
    EXPECT_EQ(game.getSaveGameName(), "battle0.save");
}

TEST_F(LobbyGame, DefenseTimerRunsOnFrameTimeOncePerFrame) {
    start({"no_ai"});
    // frameStep drives the active mode, so the game has to be set here and taken out again before
    // the test ends.
    app.setActiveMode(&game);
    game.setGameTimer(10.0f, 0, false);
    // One frame: its length, whether the game is paused during it, and the win timer expected
    // afterwards.
    struct Frame {
        float seconds;
        bool paused;
        float timerAfter;
    };
    // Three steps of a 0.05 s frame take 0.05 s off, not three; a paused
    // frame none.
    for (const Frame& frame : {Frame{0.05f, false, 9.95f}, Frame{0.1f, true, 9.95f}, Frame{0.1f, false, 9.85f},
                               Frame{0.5f, false, 9.35f}}) {
        game.setPaused(frame.paused);
        app.frameStep(frame.seconds);
        // Shows that the frame really ran steps, the paused one included, so an unchanged timer is
        // not due to an idle frame.
        EXPECT_GT(app.stepsThisFrame(), 0);
        EXPECT_NEAR(game.getGameWinTimer(), frame.timerAfter, 1e-4f) << frame.seconds << " " << frame.paused;
    }
    // Running out: every other faction loses, the holder wins, once.
    game.setGameTimer(0.2f, 1, false);
    app.frameStep(0.25f);
    app.frameStep(0.25f);
    EXPECT_TRUE(game.isGameOver());
    EXPECT_EQ(game.getWinnerFactionId(), 1);
    EXPECT_FALSE(game.getRegistry().getFaction(0)->isActive());
    EXPECT_TRUE(game.getRegistry().getFaction(1)->isActive());
    // A timer that has run out rests at -1, not at 0 or at the overshoot.
    EXPECT_EQ(game.getGameWinTimer(), -1.0f);
    // The application outlives the game in the fixture, so it must not keep pointing at it.
    app.setActiveMode(nullptr);
}

TEST_F(LobbyGame, MatchStartClearsOrKeepsTheStoredProfiles) {
    start({"no_ai"});
    // One restart: the match setting, the server's persistency, whether a host is present, and
    // whether a stored profile must survive.
    struct Case {
        int32_t clearAtStart;
        int32_t persistency;
        bool online;
        bool kept;
    };
    const std::string profile = app.appData()->profilesFolder() + "someone.profile";
    // Together the rows show the rule: 1 clears with or without a server, 0 keeps even where
    // persistency is 0, and -1 leaves it to the server, where persistency 1 keeps and 0 clears.
    for (const Case& c : {Case{1, 1, false, false}, Case{1, 1, true, false}, Case{-1, 1, true, true},
                          Case{-1, 0, true, false}, Case{0, 0, true, true}}) {
        SCOPED_TRACE(std::to_string(c.clearAtStart) + " " + std::to_string(c.persistency) + " " +
                     std::to_string(c.online));
        ServerSettings server = game.getServerSettings();
        // Set before the restart, because the profiles are cleared or kept while the match starts.
        server.persistency = c.persistency;
        game.setServerSettings(server);
        game.setNetworkHost(c.online ? new TestSupport::TestServer() : nullptr);
        { std::ofstream(profile) << "<profile/>"; }
        MatchSettings settings = game.getMatchSettings();
        // The other settings are copied from the running match, so the restart differs in this one
        // value.
        settings.clear_profiles_at_start = c.clearAtStart;
        game.restartMatch(settings);
        // The file was written anew for this case before the restart, so whether it can be opened
        // tells what this restart did.
        EXPECT_EQ(std::ifstream(profile).good(), c.kept);
    }
    game.setNetworkHost(nullptr);
}

TEST_F(LobbyGame, ANeutralSideOfTheFirstMatchFieldsNobody) {
    start();
    // The second name is what marks the side as neutral.
    game.getRegistry().getFaction(1)->setNames("Redfield", "NEUTRAL");
    // The first match already ran inside start with the side's usual name, so it is started once
    // more for the new name to take effect.
    game.startInitialMatch();
    const MatchSettings& settings = game.getMatchSettings();
    ASSERT_EQ(settings.factions.size(), 2u);
    EXPECT_EQ(settings.factions[0].capacity_multiplier, 1.0f);
    // A multiplier of 0 leaves the side no capacity, which is why no soldier of it is alive below
    // while the other side has some.
    EXPECT_EQ(settings.factions[1].capacity_multiplier, 0.0f);
    EXPECT_GT(game.countLivingSoldiers(0), 0);
    EXPECT_EQ(game.countLivingSoldiers(1), 0);
}

}  // namespace
