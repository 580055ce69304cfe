// Faction elements, resources and models files come from content packages
// and save games: whatever they hold, reading them logs and skips or stops
// through the fatal error, and never crashes. Fixed seeds; ZKT_FUZZ_RUNS
// asks for a longer run.

#include "config/FactionConfigLoader.h"
#include "config/SoldierGroup.h"
#include "core/Log.h"
#include "core/TextException.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "game/Game.h"
#include "tests/support/ContentPackage.h"
#include "tests/support/DefinitionStock.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/Fuzz.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "world/ObjectRegistry.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <memory>

using TestSupport::ContentPackage;
using TestSupport::EngineRoot;
using TestSupport::LogCapture;

namespace {

// The second particle leaves out its position and mass, so reading with missing attributes is
// covered in every run that loads the model.
const char* const MODEL = R"(<model><skeleton><particle id="0" name="a" x="1" y="2" z="3" invMass="1" />
  <particle id="1" name="midspine" bodyAreaHint="1" /><stick a="0" b="1" /></skeleton></model>)";
const char* const ANIMATIONS = R"(<animations><animation comment="still" loop="1" end="1">
  <frame time="0"><position x="1" y="2" z="3" /><position /></frame></animation></animations>)";
// The starting text touches each kind of content the loader reads here: resources inline and from
// a file, existence chances, attribute weights, models inline and from a file, requirements, AI
// parameters and a copied group. The file names and most keys match what the harness provides, so
// small mutations still get deep into the reading code.
const char* const FACTION = R"(<faction spawn_score="0" squad_size_xp_cap="2" max_rp="3">
  <resources clear_weapons="1" file="more.resources"><weapon key="w" /><projectile key="g" enabled="0" />
  </resources><item_class_existence_config><item_class_existence class="carry_item" slot="1"
  probability="0.5" /></item_class_existence_config><attribute_config class="xp"><attribute weight="2"
  min="1" max="3" /></attribute_config>
  <soldier name="a" spawn_score="2"><model file="m.xml"><requirement key="w" slot="1" />
  <requirement class="rank" range="0.1 0.9" /></model><models file="more.models"><model file="m.xml" />
  </models><ai><parameter class="GUARD_STEPS" value="2" /></ai></soldier>
  <soldier name="b" copy_from="a" squad_member_xp_cost="0"><model fileref="m.xml">
  <requirement class="grenade" key="g" /></model></soldier></faction>)";
// Besides valid entries this holds an empty key, a vehicle key that only a weapon has, and an
// enabled value that is not a number.
const char* const SAVED = R"(<resources name="a" id="1"><weapon key="w" /><weapon key="v" enabled="0" />
  <projectile key="g" /><carry_item key="" /><vehicle key="w" /><call key="c" enabled="x" /></resources>)";

// Runs one piece of text against a fresh game. The package files are written once and stay as they
// are; only the text passed to run is mutated.
struct FactionContentHarness {
    FactionContentHarness() {
        package.write("m.xml", MODEL);
        package.write("soldier_animations.xml", ANIMATIONS);
        package.write("more.resources", "<resources><weapon key=\"v\" /></resources>");
        package.write("more.models", "<models><model file=\"m.xml\" /></models>");
        package.publish();
    }

    // A game with the weapons w and v, the grenade g and one faction.
    template <typename Read>
    void run(const std::string& text, Read read) {
        TiXmlDocument document;
        // The parse result is not checked. Broken text can leave a document without the expected
        // element, so the callbacks have to cope with a null lookup.
        parseDocument(document, text, "fuzz");
        // Each input gets its own game, so what one input leaves behind cannot affect the next and
        // a failing text can be replayed alone.
        Game game(nullptr);
        TestSupport::addWeapons(game, {"w", "v"});
        TestSupport::addGrenade(game, "g");
        // The game owns its factions.
        Faction* faction = new Faction();
        // Group 0 must exist before anything is read: the loader works on it, and the saved
        // resources test fetches it directly.
        faction->addSoldierGroup(0, "default");
        game.getRegistry().addFaction(faction);
        // A TextException is the accepted way to stop on bad content. Any other exception type
        // leaves this function.
        try {
            read(game, *faction, document);
        } catch (const TextException&) {
        }
        // Drops the lines of this input, so the captured log does not grow over the whole run.
        capture.clear();
    }

    LogCapture capture;
    EngineRoot root;
    ContentPackage package{ContentTables::getSessionResourceGroup()};
};

}  // namespace

TEST(FactionSoldiersFuzz, MutatedFactionElements) {
    FactionContentHarness harness;
    TestSupport::fuzzBytes({FACTION}, 3001u, 400, [&](const std::string& text) {
        harness.run(text, [](Game& game, Faction& faction, const TiXmlDocument& document) {
            const TiXmlElement* element = document.FirstChildElement("faction");
            if (!element)
                return;
            FactionConfigLoader loader;
            loader.setGame(&game);
            int32_t counter = 0;
            // Resources are read before the groups, since new groups start with what the faction's
            // resources left in group 0.
            loader.loadFactionResourcesElement(element, 0);
            loader.readSoldierGroups(element, 0, counter);
            // Reading without a crash is not enough: the models and weights that were read are
            // also used, here with empty equipment slots and a middle rank.
            for (const auto& entry : faction.getSoldierGroups())
                entry.second->chooseModel(makeEmptySlotIndexList(), 0.5f);
            faction.pickSoldierGroup();
        });
    });
}

TEST(FactionSoldiersFuzz, MutatedSavedResources) {
    FactionContentHarness harness;
    TestSupport::fuzzBytes({SAVED}, 3002u, 400, [&](const std::string& text) {
        harness.run(text, [](Game& game, Faction& faction, const TiXmlDocument& document) {
            SoldierGroup* group = faction.getSoldierGroup(0);
            // The element may be null after a mutation and is passed on unchecked, because
            // readResources accepts null and leaves the group as it is.
            group->readResources(document.FirstChildElement("resources"), &game.getContent());
            TiXmlElement parent("faction");
            // Writing the group back checks that whatever reading left in it can also be saved.
            group->writeResources(&parent);
        });
    });
}
