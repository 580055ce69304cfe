// Model, animation, character and AI files come from content packages:
// whatever they hold, reading them logs and skips or stops through the
// fatal error, and never crashes. Fixed seeds; ZKT_FUZZ_RUNS asks for a
// longer run.

#include "config/CharacterAiConfigLoader.h"
#include "config/CharacterAiSpec.h"
#include "config/CharacterSpec.h"
#include "config/CharacterSpecLoader.h"
#include "core/Log.h"
#include "core/TextException.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "game/Game.h"
#include "tests/support/ContentPackage.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/Fuzz.h"
#include "tests/support/LogCapture.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using TestSupport::ContentPackage;
using TestSupport::EngineRoot;
using TestSupport::LogCapture;

namespace {

// The second particle has no position or mass, so even the unmutated text leaves attributes out.
const char* const SOLDIER_MODEL = R"(<model><skeleton><particle id="0" name="a" x="1" y="2" z="3" invMass="1" />
  <particle id="1" name="midspine" bodyAreaHint="1" /><stick a="0" b="1" /></skeleton>
  <skeletonVoxelBindings><group constraintIndex="0" /></skeletonVoxelBindings></model>)";
// The value -1e39 is beyond the range of a float, and one position has no coordinates at all. The
// comments "celebrating" and "anim1" are the names that the character text refers to.
const char* const SOLDIER_ANIMATIONS = R"(<animations><animation comment="celebrating" loop="1" end="1" speed="2"
  speed_spread="0.5"><frame time="0"><position x="1" y="2" z="3" /><position /><control key="reload" value="1" />
  </frame><frame time="0.5"><position x="-1e39" /></frame></animation><animation comment="anim1" /></animations>)";
// Mixes entries that resolve with ones that do not: one animation has the target "celebrating",
// which the animation set has, the other the target "x", which it lacks.
const char* const CHARACTER = R"(<characters><character file="base.xml"><parameter class="SPEED" value="2" />
  <parameter class="ENCUMBRANCE" low="1" high="2" /><animation key="anim1" target_key="celebrating" add="1" />
  <animation key="celebrating" target_key="x" /><comment key="hi" text="hello" /><dialogue key="d">
  <comment text="a" /><comment text="b" /></dialogue><sound key="death" file="d.wav" pitch_variety="0.1" />
  <sound class="vehicle" tag="tank" file="t.wav" volume="0.5" /></character></characters>)";
// Holds a fraction, a parameter name in lower case and a number too large for a float, besides a
// reference to base_ai.xml.
const char* const AI = R"(<ai file="base_ai.xml"><parameter class="GUARD_STEPS" value="2.7" />
  <parameter class="uses_vehicles" value="0" /><parameter class="RUN_LIMIT" value="1e39" /></ai>)";

// Keeps one engine root and one published package for all runs of a test, while run makes a new
// game for each text. The two base files exist so that an intact file attribute leads to real
// content.
struct SoldierContentHarness {
    SoldierContentHarness() {
        package.write("base.xml", "<character><parameter class=\"GRAVITY\" value=\"-9\" /></character>");
        package.write("base_ai.xml", "<ai><parameter class=\"WAIT_TIME\" value=\"2\" /></ai>");
        package.publish();
        setVerbose(true);
    }
    ~SoldierContentHarness() { setVerbose(false); }

    // Parses the text as a reader would get it and runs the reader on it;
    // a fatal stop is an allowed outcome.
    void run(const std::string& text, const std::function<void(Game&, const TiXmlDocument&)>& reader) {
        TiXmlDocument document;
        parseDocument(document, text, "fuzz");
        // A new game per text keeps whatever a damaged file left behind out of the next run.
        Game game(nullptr);
        // Registers the tag that the vehicle sound in the character text names.
        game.getContent().getTagId("tank");
        try {
            reader(game, document);
        } catch (const TextException&) {
        }
        // Emptied after every text, or the log lines of hundreds of runs would pile up in memory.
        capture.clear();
    }

    LogCapture capture;
    EngineRoot root;
    ContentPackage package{ContentTables::getSessionResourceGroup()};
};

void loadModelWith(Game& game, const TiXmlDocument& model, const TiXmlDocument& animations) {
    game.getContent().loadModel("soldier", model, animations);
}

TiXmlDocument parsed(const char* text) {
    TiXmlDocument document;
    document.Parse(text);
    return document;
}

}  // namespace

// Only one of the two documents is mutated at a time; the other stays intact, so that damage in
// one is read against a complete partner.
TEST(SoldierContentFuzz, MutatedModelAndAnimationFiles) {
    SoldierContentHarness harness;
    const TiXmlDocument model = parsed(SOLDIER_MODEL);
    const TiXmlDocument animations = parsed(SOLDIER_ANIMATIONS);
    TestSupport::fuzzBytes({SOLDIER_MODEL}, 1001u, 600, [&](const std::string& text) {
        harness.run(text, [&](Game& game, const TiXmlDocument& document) { loadModelWith(game, document, animations); });
    });
    TestSupport::fuzzBytes({SOLDIER_ANIMATIONS}, 1002u, 600, [&](const std::string& text) {
        harness.run(text, [&](Game& game, const TiXmlDocument& document) { loadModelWith(game, model, document); });
    });
}

TEST(SoldierContentFuzz, MutatedCharacterAndAiElements) {
    SoldierContentHarness harness;
    TestSupport::fuzzBytes({CHARACTER}, 1003u, 600, [&](const std::string& text) {
        harness.run(text, [](Game& game, const TiXmlDocument& document) {
            game.getContent().loadModel("soldier", parsed(SOLDIER_MODEL), parsed(SOLDIER_ANIMATIONS));
            // The owner below holds a null pointer, yet shared_ptr still calls its deleter when
            // the scope ends, also through an exception. The deleter asks the loader for the spec
            // only then, so it sees what had been made by that time. It must be declared after the
            // loader, which it refers to, so that it runs first.
            CharacterSpecLoader loader;
            loader.setContent(&game.getContent());
            loader.setPresentation(&game);
            // Whatever was made is freed, also when the reading stops.
            std::shared_ptr<void> owner(nullptr, [&loader](void*) { delete loader.getSpec(); });
            // A mutation can destroy the root or element name; the lookup then gives null and the
            // text is passed over without calling the reader.
            if (const TiXmlElement* list = document.FirstChildElement("characters")) {
                for (const TiXmlElement* element = list->FirstChildElement("character"); element;
                     element = element->NextSiblingElement("character")) {
                    CharacterSpec::load(loader, element);
                }
            }
        });
    });
    TestSupport::fuzzBytes({AI}, 1004u, 600, [&](const std::string& text) {
        harness.run(text, [](Game&, const TiXmlDocument& document) {
            // Freed in the same way as the character above: the owner's deleter fetches the target
            // when the scope is left, normally or by an exception.
            CharacterAiConfigLoader loader;
            std::shared_ptr<void> owner(nullptr, [&loader](void*) { delete loader.getTarget(); });
            if (const TiXmlElement* ai = document.FirstChildElement("ai"))
                CharacterAiSpec::load(loader, ai);
        });
    });
}
