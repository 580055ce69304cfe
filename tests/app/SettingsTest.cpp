#include "app/AppData.h"
#include "app/Application.h"
#include "app/Settings.h"
#include "app/headless/AuralManagerInterface.h"
#include "app/headless/GameInputHandler.h"
#include "app/headless/VisualHudInterface.h"
#include "app/headless/VisualManagerInterface.h"
#include "game/Game.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ResourceGroup.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;

namespace {

// The seven children a file must have to be accepted. Tests append their own elements to these,
// since leaving out even one makes read reject the whole file.
const char* const REQUIRED =
    "<shadows/><post_processing/><mouse/><aim_helper/><player_marker/><keyboard_controls/><mouse_controls/>";

// A game without managers in a fresh working folder, which is the user data
// folder of the application.
class SettingsTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, whatever this list says: the folder has to
    // exist before the application, and the game before the reference to its settings.
    SettingsTest() : folder(true), game(std::make_unique<Game>(&application)), settings(*game->getSettings()) {}

    std::string fileText() const { return TestSupport::readFileText(folder.file("settings.xml")); }

    // The value attribute of a child of the written file's root.
    std::string writtenValue(const std::string& name, const std::string& attribute = "value") const {
        TiXmlDocument document;
        // The file is parsed anew at each call, so the result reflects the latest write. The words
        // "no file" and "none" show up in a failed comparison and tell an unreadable file from a
        // missing value. A missing child and a missing attribute both give "none".
        if (!document.LoadFile(folder.file("settings.xml").c_str()))
            return "no file";
        const TiXmlElement* child = document.RootElement()->FirstChildElement(name.c_str());
        const char* value = child ? child->Attribute(attribute.c_str()) : nullptr;
        // A std::string cannot be built from a null pointer, which is what Attribute returns for
        // an absent attribute.
        return value ? value : "none";
    }

    TestSupport::LogCapture logCapture;
    TestSupport::TempFolder folder;
    Application application;
    std::unique_ptr<Game> game;
    // Refers into the game, so it must not be used once game has been destroyed.
    Settings& settings;
};

TEST_F(SettingsTest, AMissingFileIsWrittenFromTheCurrentValuesAndReadBack) {
    // The folder is still empty here, so this call has to create the file before it can read it.
    settings.read(true);
    TiXmlDocument document;
    ASSERT_TRUE(document.LoadFile(folder.file("settings.xml").c_str()));
    ASSERT_EQ(document.RootElement()->ValueStr(), "settings");
    Lines order;
    for (const TiXmlElement* child = document.RootElement()->FirstChildElement(); child;
         child = child->NextSiblingElement())
        order.push_back(child->ValueStr());
    // The seven required children come first. No enabled_overlays element appears, because there
    // is one per target and no target has a list yet.
    EXPECT_EQ(order, Lines({"shadows",
                            "post_processing",
                            "mouse",
                            "aim_helper",
                            "player_marker",
                            "keyboard_controls",
                            "mouse_controls",
                            "enabled_campaign_overlays",
                            "map_resource_location",
                            "clean_up_bodies_threshold",
                            "score_notification",
                            "bullet_trails",
                            "isoline_occurrence",
                            "isoline_intensity",
                            "camera_smooth_factor",
                            "aim_helper_speed",
                            "back_line_intensity",
                            "voxel_density_adjust",
                            "voxel_size_adjust",
                            "voxel_shading",
                            "ground_decoration",
                            "water_detail",
                            "global_particle_effect",
                            "surface_effect",
                            "shadow_depth_bias",
                            "commander_notifications",
                            "gore_factor",
                            "ambient_audio_volume",
                            "foreground_audio_volume",
                            "music_volume",
                            "key_helpers",
                            "transparent_bubbles",
                            "field_inspector_level",
                            "message_class_0",
                            "message_class_1",
                            "message_class_2",
                            "message_class_3",
                            "fov_visualization_mode",
                            "journal_notifications"}));

    struct Case {
        std::string element;
        std::string value;
    };
    // Switches are written as 0 or 1, whole numbers plainly and fractions with six decimals.
    // player_marker and key_helpers are on here because the file is written from the values a new
    // Settings holds.
    const Case cases[] = {
        {"shadows", "0"},           {"post_processing", "0"},      {"aim_helper", "2"},
        {"player_marker", "1"},     {"clean_up_bodies_threshold", "20"}, {"bullet_trails", "1.000000"},
        {"isoline_occurrence", "0.498000"}, {"isoline_intensity", "0.040000"}, {"camera_smooth_factor", "1.000000"},
        {"aim_helper_speed", "0.015000"},   {"shadow_depth_bias", "0.005000"}, {"key_helpers", "1"},
        {"transparent_bubbles", "0"},       {"message_class_3", "1"},         {"fov_visualization_mode", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(writtenValue(c.element), c.value) << c.element;
    EXPECT_EQ(writtenValue("mouse", "sensitivity"), "0.100000");
    // The location is the element's text and not an attribute, so writtenValue cannot fetch it and
    // the raw file is searched.
    EXPECT_NE(fileText().find("<map_resource_location>media/packages/vanilla/maps/lobby</map_resource_location>"),
              std::string::npos)
        << fileText();

    EXPECT_EQ(settings.cleanUpBodiesThreshold(), 20);
    EXPECT_TRUE(settings.keyHelpers());
    EXPECT_TRUE(settings.playerMarker());
    for (int messageClass = 0; messageClass < Settings::MESSAGE_CLASS_COUNT; ++messageClass)
        EXPECT_TRUE(settings.isMessageClassEnabled(messageClass));
    // Nothing may be left under the temporary name once the file is in place.
    EXPECT_FALSE(TestSupport::readFileText(folder.file("settings.xml.tmp")).size());
}

TEST_F(SettingsTest, RequiredChildrenWithoutValuesReadTheDefaults) {
    const std::string text = std::string("<settings>") + REQUIRED + "</settings>";
    folder.write("settings.xml", text);
    // Switched on first, so that the false found below must come from reading the file and not
    // from an untouched member.
    settings.setKeyHelpers(true);
    settings.read(true);
    EXPECT_EQ(fileText(), text);
    // These defaults for an absent value differ from those of a new Settings: the marker and the
    // key helpers start on, but are read as off when the file gives no value. Only a file that
    // Settings wrote itself carries the 1 that keeps them on.
    EXPECT_FALSE(settings.playerMarker());
    EXPECT_FALSE(settings.keyHelpers());
    EXPECT_FALSE(settings.transparentBubbles());
    EXPECT_EQ(settings.cleanUpBodiesThreshold(), 20);
    EXPECT_TRUE(settings.scoreNotification());
    EXPECT_FLOAT_EQ(settings.shadowDepthBias(), 0.005f);
    EXPECT_EQ(settings.fieldInspectorLevel(), 2);
    EXPECT_TRUE(settings.journalNotifications());

    // The argument takes effect on the next read, which then gives a hundredth of the usual depth
    // bias: 0.00005 instead of 0.005.
    application.arguments().push_back("safemode_shadows");
    settings.read(false);
    EXPECT_FLOAT_EQ(settings.shadowDepthBias(), 0.00005f);
}

TEST_F(SettingsTest, AFileWithoutARequiredChildIsReplaced) {
    // Lacks mouse_controls only. The threshold of 55 is valid in itself and serves as a marker: if
    // it ever arrives, a rejected file was partly applied.
    const std::string text =
        "<settings><shadows/><post_processing/><mouse/><aim_helper/><player_marker/><keyboard_controls/>"
        "<clean_up_bodies_threshold value='55'/></settings>";
    folder.write("settings.xml", text);
    // Without the flag the rejected file stays as it was, byte for byte, and the threshold is the
    // default 20.
    settings.read(false);
    EXPECT_EQ(settings.cleanUpBodiesThreshold(), 20);
    EXPECT_EQ(fileText(), text);

    settings.read(true);
    EXPECT_EQ(settings.cleanUpBodiesThreshold(), 20);
    EXPECT_EQ(writtenValue("clean_up_bodies_threshold"), "20");
    EXPECT_EQ(writtenValue("mouse_controls", "x"), "none");

    // Text cut off in the middle of a tag is replaced in the same way as a file that lacks a
    // child.
    folder.write("settings.xml", "<settings><shadows");
    settings.read(true);
    EXPECT_EQ(writtenValue("clean_up_bodies_threshold"), "20");
}

TEST_F(SettingsTest, AnUnusableFileIsKeptBesideTheRewrittenOne) {
    // Deep enough to run the parser's stack out.
    std::string nested = "<settings>";
    // The elements are never closed. The limit on nesting is 256, as the log line checked at the
    // end says, so this input is far beyond it.
    for (int i = 0; i < 100000; ++i)
        nested += "<a>";
    struct Case {
        std::string text;
        std::string fault;
    };
    // One case for each fault the warning can name here, plus the nested text, which shares its
    // wording with the truncated one. The nested case has to stay last, because the check after
    // the loop relies on its log output.
    const Case cases[] = {
        {"<settings><shadows/><post_processing/><mouse/><aim_helper/><player_marker/><keyboard_controls/>"
         "<clean_up_bodies_threshold value='55'/></settings>",
         "it has no mouse_controls element"},
        {"<settings><shadows", "it does not parse"},
        {"<options/>", "it has no settings element"},
        {nested, "it does not parse"},
    };
    for (const Case& c : cases) {
        // Two cases expect the same warning, so without clearing, the earlier line could satisfy
        // the later check.
        logCapture.clear();
        folder.write("settings.xml", c.text);
        settings.read(true);
        const std::string path = application.appData()->settingsPath();
        // The copy holds the rejected text unchanged. Its name is the same each time, so every
        // case replaces the copy left by the one before.
        EXPECT_EQ(TestSupport::readFileText(path + ".bad"), c.text);
        EXPECT_EQ(writtenValue("clean_up_bodies_threshold"), "20");
        EXPECT_TRUE(logCapture.contains("WARNING, " + path + " is unusable (" + c.fault + "), kept as " + path +
                                        ".bad and rewritten with defaults"))
            << c.fault;
    }
    // The log now holds the last case alone. This extra line is what sets too deep a nesting apart
    // from an ordinary parse failure.
    EXPECT_TRUE(logCapture.contains("ERROR, " + application.appData()->settingsPath() +
                                    " is nested deeper than 256 elements"));
}

TEST_F(SettingsTest, AFolderInPlaceOfTheFileIsLeftAlone) {
    // Writing a file below settings.xml makes settings.xml itself a folder.
    folder.write("settings.xml/kept", "");
    settings.setCleanUpBodiesThreshold(9);
    settings.read(true);
    // The 9 survives, so read gives up here without applying defaults, unlike with a file it
    // cannot use.
    EXPECT_EQ(settings.cleanUpBodiesThreshold(), 9);
    EXPECT_EQ(TestSupport::readFileText(folder.file("settings.xml/kept")), "");

    // Reading the overlays meets the same folder and has to end with no overlays at all.
    Settings early;
    early.readOverlays(&application);
    EXPECT_EQ(early.getOverlays("maps/a"), Lines());
}

TEST_F(SettingsTest, ValuesThatDoNotParseKeepTheirReadDefaults) {
    folder.write("settings.xml", std::string("<settings>") + REQUIRED +
                                     "<clean_up_bodies_threshold value='many'/><journal_notifications value='x'/>"
                                     "<gore_factor value='0.5'/><key_helpers value='1'/><message_class_2 value='0'/>"
                                     "<bullet_trails/></settings>");
    // 9 is neither the default nor in the file. Getting 20 afterwards shows that a value that does
    // not parse falls back to the default and not to what was held before.
    settings.setCleanUpBodiesThreshold(9);
    settings.read(false);
    EXPECT_EQ(settings.cleanUpBodiesThreshold(), 20);
    EXPECT_TRUE(settings.journalNotifications());
    // A bad value affects its own element alone: the valid ones around it are still applied.
    EXPECT_FLOAT_EQ(settings.goreFactor(), 0.5f);
    EXPECT_TRUE(settings.keyHelpers());
    EXPECT_FALSE(settings.isMessageClassEnabled(2));
    // An element without a value attribute counts like one that is absent.
    EXPECT_FLOAT_EQ(settings.bulletTrails(), 1.0f);
}

TEST_F(SettingsTest, OverlaysOfTheSameTargetTakeTheLaterList) {
    const std::string overlays =
        "<enabled_overlays target='maps/a'><path>first</path></enabled_overlays>"
        "<enabled_overlays target='maps/b'><path>b1</path></enabled_overlays>"
        "<enabled_overlays target='maps/a'><path>second</path><path></path><path>third</path></enabled_overlays>"
        "<enabled_campaign_overlays><path>c1</path></enabled_campaign_overlays>";
    folder.write("settings.xml", std::string("<settings>") + REQUIRED + overlays + "</settings>");
    settings.read(false);
    // The later list for maps/a replaces the earlier one instead of extending it, so "first" is
    // gone. The empty path between "second" and "third" is dropped.
    EXPECT_EQ(settings.getOverlays("maps/a"), Lines({"second", "third"}));
    EXPECT_EQ(settings.getOverlays("maps/b"), Lines({"b1"}));
    // A target the file does not mention gives an empty list.
    EXPECT_EQ(settings.getOverlays("maps/c"), Lines());
    EXPECT_EQ(settings.enabledCampaignOverlays(), Lines({"c1"}));

    // Start-up reads the overlays without a game.
    Settings early;
    early.readOverlays(&application);
    EXPECT_EQ(early.getOverlays("maps/a"), Lines({"second", "third"}));
}

TEST_F(SettingsTest, MessageClassesOutsideTheListAreEnabledAndFixed) {
    EXPECT_TRUE(settings.isMessageClassEnabled(-1));
    EXPECT_TRUE(settings.isMessageClassEnabled(7));
    // The written file has classes 0 to 3, so 4 is the first index past the end. Setting it has no
    // effect, and asking for it still gives true.
    settings.setMessageClassEnabled(4, false);
    EXPECT_TRUE(settings.isMessageClassEnabled(4));
    settings.setMessageClassEnabled(1, false);
    EXPECT_FALSE(settings.isMessageClassEnabled(1));
}

TEST_F(SettingsTest, ReadWriteReadKeepsTheFile) {
    folder.write("settings.xml",
                 std::string("<settings>") + REQUIRED +
                     "<enabled_overlays target='maps/a'><path>o1</path></enabled_overlays>"
                     "<clean_up_bodies_threshold value='7'/><bullet_trails value='0.1234567'/>"
                     "<voxel_size_adjust value='0.75'/><water_detail value='3'/><key_helpers value='1'/>"
                     "<message_class_1 value='0'/><commander_notifications value='2.5'/>"
                     "<music_volume value='0.25'/><score_notification value='0'/></settings>");
    settings.read(true);
    // The text above is hand-written and lacks most elements, so it cannot be compared directly.
    // The first write brings it into the written form, and a second round must then change
    // nothing.
    settings.write();
    const std::string first = fileText();
    settings.read(true);
    settings.write();
    EXPECT_EQ(fileText(), first);
    // Six decimals are kept, so 0.1234567 is rounded once, to 0.123457. Reading that back and
    // writing it again gives the same text, which is why the two files match.
    EXPECT_EQ(writtenValue("bullet_trails"), "0.123457");
    EXPECT_EQ(writtenValue("clean_up_bodies_threshold"), "7");
    EXPECT_EQ(writtenValue("message_class_1"), "0");
    EXPECT_EQ(writtenValue("score_notification"), "0");
    EXPECT_EQ(settings.waterDetail(), 3);
    EXPECT_FLOAT_EQ(settings.musicVolume(), 0.25f);
    EXPECT_EQ(settings.getOverlays("maps/a"), Lines({"o1"}));
}

// The game's presentation as the settings feed it: each keeps or counts what
// it is given.
class SettingsKeepingVisualManager : public Visual::ManagerInterface {
public:
    // Shadows and the camera factor have a getter as well as a setter because writing the settings
    // asks the manager for them. Both must return what was last set.
    void setShadows(int value) override { shadowsValue = value; }
    int shadows() override { return shadowsValue; }
    void setCameraSmoothFactor(float value) override { smoothFactor = value; }
    float cameraSmoothFactor() override { return smoothFactor; }
    void setVoxelSizeAdjust(float value) override { voxelSize = value; }

    int shadowsValue = 0;
    float smoothFactor = 1.0f;
    float voxelSize = 0.0f;
};

class SettingsKeepingAuralManager : public Aural::ManagerInterface {
public:
    void setForegroundVolume(float value) override { foreground = value; }
    void setAmbientVolume(float value) override { ambient = value; }
    void setMusicVolume(float value) override { music = value; }

    // The volumes start at -1, which no test sets, so a setter that was never called stands out.
    float foreground = -1.0f;
    float ambient = -1.0f;
    float music = -1.0f;
};

class SettingsCountingHud : public Visual::HudInterface {
public:
    using Visual::HudInterface::refreshPlayerMarkers;
    // Declaring this name hides the base class's functions of the same name, and the using line
    // above makes them visible again.
    void refreshPlayerMarkers() override { ++refreshes; }

    int refreshes = 0;
};

TEST_F(SettingsTest, TheFileReachesTheGamesPresentationAndIsWrittenBackFromIt) {
    SettingsKeepingVisualManager visual;
    SettingsKeepingAuralManager aural;
    SettingsCountingHud hud;
    GameInputHandler input;
    // These accessors give references to the game's own pointers. The objects are locals of the
    // test, so the pointers have to be cleared again before it ends.
    GameTestAccess::visualManager(*game) = &visual;
    GameTestAccess::auralManager(*game) = &aural;
    GameTestAccess::hud(*game) = &hud;
    GameTestAccess::inputHandler(*game) = &input;

    // In both control lists the element name carries the action number and the value the key or
    // button: control2 with 30 binds key 30 to action 2, and control5 with 1 binds mouse button 1
    // to action 5.
    folder.write("settings.xml",
                 "<settings><shadows value='3'/><post_processing/><mouse/><aim_helper/><player_marker value='0'/>"
                 "<keyboard_controls><control2 value='30'/></keyboard_controls>"
                 "<mouse_controls><control5 value='1'/></mouse_controls>"
                 "<camera_smooth_factor value='0.5'/><voxel_size_adjust value='0.25'/>"
                 "<ambient_audio_volume value='0.2'/><foreground_audio_volume value='0.4'/>"
                 "<music_volume value='0.6'/></settings>");
    // Reading alone is enough to pass the values on; no separate apply call follows.
    settings.read(false);
    EXPECT_EQ(visual.shadowsValue, 3);
    EXPECT_FLOAT_EQ(visual.smoothFactor, 0.5f);
    // The manager takes twice the stored adjustment.
    EXPECT_FLOAT_EQ(visual.voxelSize, 0.5f);
    EXPECT_FLOAT_EQ(aural.ambient, 0.2f);
    EXPECT_FLOAT_EQ(aural.foreground, 0.4f);
    EXPECT_FLOAT_EQ(aural.music, 0.6f);
    EXPECT_EQ(input.controlMap().getActionForKey(30), 2);
    EXPECT_EQ(input.controlMap().getActionForMouseButton(1), 5);
    // The marker was on until the file turned it off; an unchanged value
    // redraws nothing.
    EXPECT_EQ(hud.refreshes, 1);
    settings.setPlayerMarker(false);
    EXPECT_EQ(hud.refreshes, 1);

    // What the presentation holds by then is what is written.
    visual.shadowsValue = 1;
    // Key first, then action, so the written file should gain a control7 element with the value
    // 44. The manager and the input map are both changed behind the back of Settings, which still
    // read 3 for the shadows.
    input.controlMap().bindKey(44, 7);
    settings.write();
    EXPECT_EQ(writtenValue("shadows"), "1");
    EXPECT_EQ(writtenValue("camera_smooth_factor"), "0.500000");
    TiXmlDocument written;
    ASSERT_TRUE(written.LoadFile(folder.file("settings.xml").c_str()));
    const TiXmlElement* keys = written.RootElement()->FirstChildElement("keyboard_controls");
    ASSERT_NE(keys, nullptr);
    // The binding that came from the file must be written next to the one added since.
    for (const auto& [control, key] : {std::pair<const char*, const char*>{"control2", "30"}, {"control7", "44"}}) {
        const TiXmlElement* bound = keys->FirstChildElement(control);
        EXPECT_STREQ(bound ? bound->Attribute("value") : "none", key) << control;
    }

    // The game belongs to the fixture and outlives the locals above. Left in place, these pointers
    // would dangle by the time it is destroyed.
    GameTestAccess::visualManager(*game) = nullptr;
    GameTestAccess::auralManager(*game) = nullptr;
    GameTestAccess::hud(*game) = nullptr;
    GameTestAccess::inputHandler(*game) = nullptr;
}

TEST_F(SettingsTest, TheGameReadsAtInitAndWritesAtUninit) {
    // The whole initialisation runs, on the project's lobby map.
    std::filesystem::create_directory_symlink(std::filesystem::path(ZKT_SOURCE_DIR) / "media", folder.file("media"));
    TestSupport::EngineRoot root(true);
    TestSupport::ResourceGroup general("General", {"media"});
    game->preInit();
    game->init({});
    EXPECT_TRUE(logCapture.contains("settings loaded"));
    // The test put no settings.xml in place, so the game's start-up must have written it.
    EXPECT_EQ(writtenValue("player_marker"), "1");
    // Differs from the default 20 and is not written by the test itself, so finding 31 in the file
    // proves that uninit wrote it.
    settings.setCleanUpBodiesThreshold(31);
    // Has to run inside the test body, while root and general still exist. Both are gone before
    // the fixture destroys the game.
    game->uninit();
    EXPECT_EQ(writtenValue("clean_up_bodies_threshold"), "31");
}

}  // namespace
