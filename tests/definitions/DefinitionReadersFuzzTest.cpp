// Definition files come from content packages: whatever their result, sound,
// effect, shield and item elements hold, the readers store what reads and
// skip the rest, or stop through the fatal error, and never crash. Bounded
// and seeded; ZKT_FUZZ_RUNS asks for a longer run.

#include "app/headless/VisualEffectSystemInterface.h"
#include "core/TextException.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "definitions/ElementReaders.h"
#include "definitions/ItemParameterReaders.h"
#include "definitions/ProjectileSpec.h"
#include "definitions/ResultReaders.h"
#include "definitions/Results.h"
#include "definitions/TextHelpers.h"
#include "definitions/VehicleSpec.h"
#include "config/TextTable.h"
#include "definitions/Capacity.h"
#include "definitions/Commonness.h"
#include "definitions/Modifiers.h"
#include "game/Game.h"
#include "items/ItemDropParameters.h"
#include "items/ItemSpecification.h"
#include "items/ThrowParameters.h"
#include "items/WeaponShield.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/Fuzz.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingAuralManager.h"
#include "tests/support/GameTestAccess.h"
#include "world/SurfaceRegistry.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <memory>

// Parses each mutated text and hands its elements to all the readers, whether or not the element
// is of the kind a reader is meant for. A TextException is an accepted end for a text; a crash is
// not, and another type of exception isn't caught here.
TEST(DefinitionReadersFuzzTest, MutatedElementsNeverCrashTheReaders) {
    TestSupport::LogCapture capture;
    TestSupport::EngineRoot root;
    // Locals are destroyed in reverse order, so the game declared below goes before this manager,
    // the engine root and the log capture.
    TestSupport::RecordingAuralManager aural;
    Game game{nullptr};
    GameTestAccess::auralManager(game) = &aural;
    Visual::EffectSystemInterface effects;

    // Between them the seeds hold the children that the loop below asks for by name: sound,
    // effect, throwable, commonness, modifier, shield and model. A reader for a new child element
    // needs a seed that contains it, or the mutations will hardly ever reach it.
    const std::vector<std::string> seeds = {
        "<projectile><result class=\"blast\" radius=\"3\" damage=\"2\" push=\"1\" decal=\"1\" "
        "faction_compare=\"not\" make_vehicle_hit_sound=\"0\" character_state=\"wound\"/>"
        "<sound class=\"result\" key=\"terrain\" tag=\"mud\" file=\"a.wav\" priority=\"2\" volume=\"0.5\"/>"
        "<sound class=\"blast\" key=\"vehicle\" copy=\"terrain\"/></projectile>",
        "<result class=\"hit\" kill_probability=\"0.9\" kill_decay_start_time=\"0.1\" kill_decay_end_time=\"2\" "
        "kill_probability_offset_on_successful_hit=\"0.2\"/>",
        "<result class=\"spawn\" instance_class=\"weapon\" instance_key=\"k\" offset=\"1 2 3\" "
        "position_spread=\"1 1\" direction_spread=\"2 2\" min_amount=\"1\" max_amount=\"3\" activated=\"0\"/>",
        "<result class=\"faction_resources\" affect_enemies=\"1\" soldier_group_name=\"g\">"
        "<weapon key=\"w\" enabled=\"0\"/></result>",
        "<result class=\"xml_command\"><command class=\"chat\" text=\"x\"/></result>",
        "<result class=\"reward\" xp=\"1\" rp=\"2\"/>",
        "<effects><effect key=\"vehicle\" tag=\"tank\" ref=\"fire\" copy=\"terrain\" use_surface_color=\"1\"/>"
        "<effect type=\"splat_map\" surface_tag=\"sand\" size=\"2\" atlas_index=\"1\" layer=\"2\" additive=\"0\"/>"
        "<effect offset=\"1 2 3\" bind=\"0\" value=\"0.5\" ref=\"smoke\" lighting=\"0\"/></effects>",
        "<weapon name=\"n\" key=\"k\" draggable=\"0\" radius=\"0.3\" on_ground_up=\"0 0 1\" "
        "drop_count_factor_on_death=\"0.2\"><capacity value=\"2\" source_value=\"1\"/>"
        "<inventory encumbrance=\"3\" price=\"5\" buy_price=\"6\" sell_price=\"2\"/>"
        "<throwable curve_height=\"2\" max_speed=\"9\"/><commonness value=\"2\" in_stock=\"0\"/>"
        "<modifier input_character_state=\"death\" output_character_state=\"stun\" consumes_item=\"0\"/>"
        "<shield extent=\"1 2 3\" offset=\"0 1 0\" health=\"2\"/><tag name=\"t\"/>"
        "<dialogue key=\"d\"><comment text=\"x\"/></dialogue><model filename=\"\"/>"
        "<sound class=\"impact\" file=\"i.wav\"/></weapon>",
    };

    // Counts the texts that ended in a fatal error. Twice this number must stay below the runs, so
    // of 400 runs at most 199 may halt.
    int halted = 0;
    // Counted in the callback instead of taken from the 400 below, because ZKT_FUZZ_RUNS can
    // change the number.
    int runs = 0;
    TestSupport::fuzzBytes(seeds, 20261214u, 400, [&](const std::string& text) {
        // Comes before the early returns, so texts that don't parse also enter the total, without
        // adding to halted.
        ++runs;
        TiXmlDocument document;
        if (!parseDocument(document, text, "fuzz"))
            return;
        // A document can parse and still have no root element, for example when it holds just a
        // comment.
        const TiXmlElement* element = document.RootElement();
        if (!element)
            return;
        try {
            // Follows the chain of first children, not the whole tree. For the first seed that is
            // projectile, then its result, which has no child elements; the two sounds are reached
            // through projectile.
            for (const TiXmlElement* child = element; child; child = child->FirstChildElement()) {
                // The targets are created anew for each element, so values stored from one can't
                // hide what a reader does with the next.
                ProjectileSpec projectile;
                readBlastOrHitResult(child, projectile, 1);
                // Starts as null for the case where the reader stores no result; deleting a null
                // pointer does nothing. A stored result belongs to this loop.
                Result* result = nullptr;
                readOtherResult(child, result);
                delete result;
                readResultSounds(&game.getContent(), child->FirstChildElement("sound"), projectile.sounds, &aural);
                // Unlike the outer loop, this one visits all siblings, and each effect goes
                // through the three effect readers whatever its type. The projectile's
                // resultEffects collect over the siblings, while points and levels start empty for
                // each.
                for (const TiXmlElement* effect = child->FirstChildElement("effect"); effect;
                     effect = effect->NextSiblingElement("effect")) {
                    readTerrainSplat(&game.getContent(), effect, projectile.resultEffects, &effects);
                    std::vector<BoundEffect> points;
                    readBoundEffect(effect, points, &effects);
                    std::map<float, std::vector<BoundEffect>> levels;
                    readLevelEffect(effect, levels, &effects);
                }
                ItemDropParameters drop;
                readItemDropParameters(&game, child, drop);
                ThrowParameters throwing;
                // The throwable, commonness, shield and model children are passed on unchecked, as
                // is the sound above, so their readers must accept a null element. The modifier
                // reader is called only when there is one.
                readThrowParameters(child->FirstChildElement("throwable"), throwing);
                Commonness commonness;
                // The same object is passed for both parameters, so the reader runs with the two
                // referring to one Commonness.
                readStockParameters(child->FirstChildElement("commonness"), commonness, &commonness);
                std::vector<CharacterStateModifier> modifiers;
                if (const TiXmlElement* modifier = child->FirstChildElement("modifier"))
                    readCharacterStateModifier(modifier, modifiers, "projectile_hit_result");
                WeaponShield shield;
                readShield(child->FirstChildElement("shield"), shield);
                TextTable texts;
                readTextKey(child, "dialogue", texts);
                std::vector<std::string> names;
                std::vector<int32_t> ids;
                // The game lives through all runs, so tag names read here stay in its table and
                // later texts meet them with their ids already given.
                game.getContent().readTags(child, names, ids);
                ItemSpecification item;
                readItemParameters(&game, child, item, ContentTables::getSessionResourceGroup());
                std::string mesh;
                std::string texture;
                Ogre::Vector4 rect;
                readModel(child->FirstChildElement("model"), mesh, texture, rect,
                          ContentTables::getSessionResourceGroup());
            }
        } catch (const TextException&) {
            // A text counts once at most: the exception leaves the loop over the chain, and the
            // deeper elements of that text are not read.
            ++halted;
        }
    });
    // Takes the pointer to the local manager out of the game before both are destroyed, so that
    // the game's destructor can't reach it through this pointer.
    GameTestAccess::auralManager(game) = nullptr;
    // The registry is cleared without naming a game, so it is shared: surfaces registered during
    // the runs would otherwise remain for the tests that follow.
    clearSurfaceRegistry();
    // The seeds themselves read through; most mutations do too, however
    // long the run.
    EXPECT_LT(halted * 2, runs);
}
