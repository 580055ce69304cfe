#include "factions/FactionController.h"
#include "tests/factions/FactionStage.h"
#include "tests/support/Fuzz.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <sstream>

using TestSupport::FactionStage;

// What a server sends and what a save holds, mutated: read without a crash,
// a halt or an allocation the bytes do not pay for.

TEST(FactionFuzz, BaseStateReader) {
    FactionStage stage(3);
    GovernArea* base = stage.addBase(10, 10, 1);
    stage.addSoldier(0, base->getWorldBlock()->getCenter());
    base->updateCapture(1.0f);
    std::ostringstream valid;
    base->writeState(valid);
    TestSupport::fuzzBytes({valid.str()}, 61, 3000, [&](const std::string& bytes) {
        std::istringstream in(bytes);
        base->readState(in);
        base->updateCountdown(1.0f);
    });
}

TEST(FactionFuzz, OrderStreamReplay) {
    FactionStage stage;
    FactionController& controller = *stage.factions[0]->getController();
    controller.setRecording(true);
    controller.setAttackTarget(stage.block(4, 5));
    controller.setAttackStart(nullptr);
    controller.setAttackTarget(stage.block(29, 0));
    const std::string valid = controller.getStream().str();
    TestSupport::fuzzBytes({valid}, 62, 3000, [&](const std::string& bytes) {
        std::istringstream in(bytes);
        controller.replay(in);
    });
    EXPECT_TRUE(controller.isRecording());
    EXPECT_TRUE(controller.isApplying());
}

TEST(FactionFuzz, SettingsReader) {
    FactionStage stage;
    Faction& faction = *stage.factions[0];
    faction.setAttackTarget(stage.block(3, 3));
    TiXmlDocument written;
    faction.writeSettings(&written);
    TiXmlPrinter printer;
    written.Accept(&printer);
    TestSupport::fuzzBytes({printer.Str()}, 63, 2000, [&](const std::string& text) {
        TiXmlDocument document;
        document.Parse(text.c_str());
        faction.readSettings(document.RootElement());
    });
}
