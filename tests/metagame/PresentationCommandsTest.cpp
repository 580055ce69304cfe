#include "metagame/MetaGameCommandHandler.h"

#include "app/headless/CameraController.h"
#include "app/headless/VisualManagerInterface.h"
#include "network/Interaction.h"
#include "tests/support/Bytes.h"
#include "tests/support/MetaGameStage.h"
#include "tests/support/RecordingAuralManager.h"

#include <OgreStringConverter.h>

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using PresentationLines = std::vector<std::string>;

// A stage with two factions, machines 0 to 2 and a recording interaction.
struct PresentationCommands : ::testing::Test, TestSupport::MetaGameStage {
    // Two factions and machines 0, 1 and 2 exist, which makes 3 the first machine id without a
    // slot.
    PresentationCommands() : TestSupport::MetaGameStage(2) {
        GameTestAccess::addMachines(game, 3);
        GameTestAccess::interaction(game) = &interaction;
        GameTestAccess::auralManager(game) = &aural;
        interaction.setRecording(true);
    }
    // The interaction and the sound manager are members of this fixture and are destroyed before
    // the base that holds the game, so the game's pointers to them are cleared first.
    ~PresentationCommands() override {
        GameTestAccess::interaction(game) = nullptr;
        GameTestAccess::auralManager(game) = nullptr;
    }

    // Clearing the streams first means that a test reads the events of this one command and
    // nothing from earlier ones.
    PresentationLines run(const std::string& text) {
        interaction.clearStreams();
        return runCommand(text);
    }

    // The shown messages of a stream, one line each: key flag, text,
    // faction, position or "-", priority, replacements and speaker id.
    static std::string messages(const std::string& bytes) {
        TestSupport::ByteReader in(bytes);
        std::string out;
        while (!in.atEnd()) {
            // An event of another kind has an unknown length, so decoding stops there and the "?"
            // makes the comparison fail.
            if (in.byte() != Interaction::SHOW_MESSAGE)
                return out + "?";
            out += in.flag() ? "key " : "text ";
            out += in.text();
            out += " " + std::to_string(in.int32());
            // The position is only in the stream when the flag before it is set; reading it
            // regardless would shift the fields that follow.
            out += in.flag() ? " " + Ogre::StringConverter::toString(in.vector3()) : std::string(" -");
            out += " " + Ogre::StringConverter::toString(in.real());
            out += replacements(in);
            out += " @" + std::to_string(in.int32()) + ";";
        }
        return out;
    }
    // " key=text" per replacement pair.
    static std::string replacements(TestSupport::ByteReader& in) {
        std::string out;
        // The number of pairs comes first; zero leaves the text empty.
        for (int32_t count = in.int32(); count > 0; --count) {
            // Key and text are read in two statements because C++ does not fix which of two calls
            // inside one sum runs first, and swapped reads would mix them up.
            out += " " + in.text();
            out += "=" + in.text();
        }
        return out;
    }
    std::string global() { return interaction.getGlobalStream().str(); }
    std::string peer(int32_t machine) { return interaction.getPeerStream(machine).str(); }

    Interaction interaction{&game};
    TestSupport::RecordingAuralManager aural;
};

TEST_F(PresentationCommands, ChatSendsATextOrAKeyToEveryoneOrOneMachine) {
    struct Case {
        std::string command;
        std::string everyone;
        std::string machine2;
    };
    // Missing attributes show up as their defaults: faction -1, no position, priority 1 and
    // speaker -1. Empty text without a key sends nothing at all.
    const Case cases[] = {
        // The key wins over the text; one replacement per key, the later text kept.
        {"<command class='chat' key='k' text='t' faction_id='1'><replacement key='b' text='1' />"
         "<replacement key='a' text='x' /><replacement key='a' text='2' /></command>",
         "key k 1 - 1 a=2 b=1 @-1;", ""},
        // Without a key the replacements are not read.
        {"<command class='chat' text='hi' position='3 4 5' priority='0.5' said_as_character_id='77'>"
         "<replacement key='a' text='b' /></command>",
         "text hi -1 3 4 5 0.5 @-1;", ""},
        {"<command class='chat' text='' />", "", ""},
        // One machine: faction, priority and speaker are not its.
        {"<command class='chat' text='hi' player_id='2' faction_id='1' priority='3' />", "", "text hi -1 - 1 @-1;"},
        // A machine without a slot has no stream.
        {"<command class='chat' text='hi' player_id='3' />", "", ""},
    };
    for (const Case& c : cases) {
        // The result of run() is not needed here; what counts is left in the streams until the
        // next case clears them.
        run(c.command);
        EXPECT_EQ(messages(global()), c.everyone) << c.command;
        EXPECT_EQ(messages(peer(2)), c.machine2) << c.command;
        EXPECT_EQ(peer(3), "") << c.command;
    }
}

TEST_F(PresentationCommands, ChatAndNotifyTraceWhatTheyPassOn) {
    setVerbose(true);
    // The trace is written before the decision to send, so a chat with empty text is traced
    // although nothing goes out.
    EXPECT_EQ(run("<command class='chat' text='' player_id='5' />"),
              (PresentationLines{"command class chat", "command = chat", "  text ", "  faction_id -1",
                                 "  player_id 5"}));
    EXPECT_EQ(run("<command class='chat' text='t' key='k' />")[2], "  text k");
    EXPECT_EQ(run("<command class='notify' text='t' key='k' />"),
              (PresentationLines{"command class notify", "command = notify", "  text k"}));
}

TEST_F(PresentationCommands, NotifyPassesTheDictionaryOn) {
    struct Case {
        std::string command;
        std::string event;  // key flag, text, replacements, dictionary
    };
    // Replacements belong to keys: the plain text in the second case loses its pair. The two
    // spaces in a row come from the test's own layout, one after the text and one before the next
    // part.
    const Case cases[] = {
        {"<command class='notify' key='k' text='t' dict='misc'><replacement key='n' text='5' /></command>",
         "1 k  n=5 misc"},
        {"<command class='notify' text='plain' dict='x'><replacement key='n' text='5' /></command>", "0 plain  x"},
        {"<command class='notify' />", ""},
    };
    for (const Case& c : cases) {
        run(c.command);
        TestSupport::ByteReader in(global());
        std::string event;
        // An empty stream leaves event empty, which is the expected result for a notify without
        // key and text.
        if (!in.atEnd()) {
            EXPECT_EQ(in.byte(), Interaction::NOTIFY);
            event = std::to_string(in.flag());
            event += " " + in.text() + " ";
            event += replacements(in);
            event += " " + in.text();
        }
        EXPECT_EQ(event, c.event) << c.command;
    }
}

TEST_F(PresentationCommands, MapViewAndScoreDisplay) {
    // Runs the command and returns the texture name from the event it must have caused.
    auto overlay = [this](const std::string& command) {
        run(command);
        TestSupport::ByteReader in(global());
        EXPECT_EQ(in.byte(), Interaction::SET_MAP_VIEW_OVERLAY);
        return in.text();
    };
    EXPECT_EQ(overlay("<command class='update_map_view' overlay_texture='map.png' />"), "map.png");
    // An empty name and a missing one mean the same: the overlay is taken away by sending
    // none.png.
    EXPECT_EQ(overlay("<command class='update_map_view' overlay_texture='' />"), "none.png");
    EXPECT_EQ(overlay("<command class='update_map_view' />"), "none.png");

    // Two entries make 0 and 1 the valid ids. The entries and the maximum text set here supply
    // whatever a command leaves out.
    GameTestAccess::scoreEntries(game) = {{"a", Ogre::ColourValue::Red}, {"b", Ogre::ColourValue::Blue}};
    game.setScoreMaxText("wide");
    struct Case {
        std::string command;
        std::string event;
    };
    // A valid id updates that entry: without a colour entry 0 keeps its red, and without a text
    // entry 1 keeps "b", while max_text is ignored. An id of 2, -1 or none sends the maximum text
    // instead, falling back to "wide" when the attribute is missing but accepting an empty one.
    const Case cases[] = {
        {"<command class='update_score_display' id='0' text='x' />", "entry 0 x 1 0 0 1"},
        {"<command class='update_score_display' id='1' color='0 1 0 0.5' max_text='m' />", "entry 1 b 0 1 0 0.5"},
        {"<command class='update_score_display' id='2' text='x' />", "max wide"},
        {"<command class='update_score_display' text='x' max_text='m' />", "max m"},
        {"<command class='update_score_display' id='-1' max_text='' />", "max "},
    };
    for (const Case& c : cases) {
        run(c.command);
        TestSupport::ByteReader in(global());
        std::string event;
        const int32_t code = in.byte();
        if (code == Interaction::SET_SCORE_ENTRY) {
            event = "entry " + std::to_string(in.int32());
            event += " " + in.text();
            event += " " + Ogre::StringConverter::toString(in.colour());
        } else if (code == Interaction::SET_SCORE_MAX_TEXT) {
            event = "max " + in.text();
        }
        EXPECT_EQ(event, c.event) << c.command;
        // Nothing may follow the first event, so a command never sends both an entry and the
        // maximum text.
        EXPECT_TRUE(in.atEnd()) << c.command;
    }
}

TEST_F(PresentationCommands, SoundtrackAndSounds) {
    run("<command class='set_soundtrack' filename='a/b' enabled='0' />");
    TestSupport::ByteReader soundtrack(global());
    EXPECT_EQ(soundtrack.byte(), Interaction::SET_SOUNDTRACK);
    // The slash in the file name arrives as an underscore, and the same happens to sound files
    // below.
    EXPECT_EQ(soundtrack.text(), "a_b");
    EXPECT_FALSE(soundtrack.flag());
    // With a file name the command goes to the stream and leaves the server's own soundtrack
    // switch alone.
    EXPECT_TRUE(aural.soundtrackSwitches.empty());

    // Without a file only the server's own soundtrack switches.
    run("<command class='set_soundtrack' />");
    run("<command class='set_soundtrack' enabled='true' />");
    EXPECT_EQ(global(), "");
    // A missing enabled attribute switches on, while the word "true" switches off; the other tests
    // write the flag as 1 or 0.
    EXPECT_EQ(aural.soundtrackSwitches, (std::vector<bool>{true, false}));

    struct Case {
        std::string command;
        int32_t machine;  // whose stream, -1 the global one; -2 none
        std::string event;
    };
    // Any negative player id goes to everyone and is passed on as given, -5 included. Machine 2
    // gets its sound on its own stream, and machine 3 has no slot, so nothing is sent.
    const Case cases[] = {
        {"<command class='play_sound' filename='x/y.wav' faction_id='1' />", -1, "x_y.wav -1 1"},
        {"<command class='play_sound' />", -1, " -1 -1"},
        {"<command class='play_sound' filename='s' player_id='2' />", 2, "s 2 -1"},
        {"<command class='play_sound' filename='s' player_id='-5' />", -1, "s -5 -1"},
        {"<command class='play_sound' filename='s' player_id='3' />", -2, ""},
    };
    for (const Case& c : cases) {
        run(c.command);
        // The marker -2 selects neither stream and leaves the bytes empty, which matches the empty
        // expected event.
        const std::string bytes = c.machine == -1 ? global() : c.machine >= 0 ? peer(c.machine) : "";
        TestSupport::ByteReader in(bytes);
        std::string event;
        if (!in.atEnd()) {
            EXPECT_EQ(in.byte(), Interaction::PLAY_SOUND);
            event = in.text();
            event += " " + std::to_string(in.int32());
            event += " " + std::to_string(in.int32());
        }
        EXPECT_EQ(event, c.event) << c.command;
        // A sound for one machine, or for a missing one, must not leak to everyone.
        if (c.machine != -1) {
            EXPECT_EQ(global(), "") << c.command;
        }
        EXPECT_EQ(peer(3), "") << c.command;
    }
}

// Writes down the calls in the order they arrive, so a test can compare the whole sequence. Speeds
// and distances are cut to whole numbers, which suits the whole values used here.
struct PresentationCamera : CameraController {
    void moveTo(const Ogre::Vector3& point) override { orders.push_back("move " + text(point)); }
    void lookAt(const Ogre::Vector3& point) override { orders.push_back("look " + text(point)); }
    void setMaxSpeed(float value) override { orders.push_back("speed " + std::to_string(int(value))); }
    void setSlowingDistance(float value) override { orders.push_back("slow " + std::to_string(int(value))); }
    void reset() override { orders.push_back("reset"); }
    static std::string text(const Ogre::Vector3& point) { return Ogre::StringConverter::toString(point); }
    std::vector<std::string> orders;
};

// Returns null until a test sets camera, which stands for a host that shows nothing.
struct PresentationVisuals : Visual::ManagerInterface {
    CameraController* cameraController() override { return camera; }
    CameraController* camera = nullptr;
};

TEST_F(PresentationCommands, TheCameraIsOnlyMovedWhereThereIsOne) {
    PresentationVisuals visuals;
    GameTestAccess::visualManager(game) = &visuals;
    const std::string command =
        "<command class='update_camera' reset='1' slowing_distance='4' max_speed='3' look_at='4 5 6' "
        "position='1 2 3' />";
    // Without a camera the command must neither fail nor send anything to the clients.
    run(command);
    EXPECT_EQ(global(), "");

    PresentationCamera camera;
    visuals.camera = &camera;
    run(command);
    // The orders come in a fixed sequence, not in the order of the attributes, which the command
    // lists backwards. The reset comes last, after the new target and limits are set.
    EXPECT_EQ(camera.orders, (std::vector<std::string>{"move 1 2 3", "look 4 5 6", "speed 3", "slow 4", "reset"}));
    camera.orders.clear();
    // A reset of 0 counts as no reset, and attributes that are missing give no order.
    run("<command class='update_camera' reset='0' />");
    EXPECT_TRUE(camera.orders.empty());
    // The visuals are local to this test, so the game must drop its pointer before they go out of
    // scope.
    GameTestAccess::visualManager(game) = nullptr;
}

TEST_F(PresentationCommands, MetagameEventSwitchesByExactName) {
    struct Case {
        std::string command;
        int32_t id;
        bool on;
    };
    // The cases build on each other, since the link keeps its switches. A missing enabled means
    // on; call_request is a second name for the call event and turns it back on. After chat is
    // switched off, neither "Chat" with a capital nor a missing name may turn it on again.
    const Case cases[] = {
        {"<command class='set_metagame_event' name='character_kill' />", META_EVENT_CHARACTER_KILL, true},
        {"<command class='set_metagame_event' name='call' enabled='0' />", META_EVENT_CALL, false},
        {"<command class='set_metagame_event' name='call_request' enabled='1' />", META_EVENT_CALL, true},
        {"<command class='set_metagame_event' name='chat' enabled='0' />", META_EVENT_CHAT, false},
        {"<command class='set_metagame_event' name='Chat' enabled='1' />", META_EVENT_CHAT, false},
        {"<command class='set_metagame_event' enabled='1' />", META_EVENT_CHAT, false},
    };
    for (const Case& c : cases) {
        run(c.command);
        EXPECT_EQ(link.isEventEnabled(c.id), c.on) << c.command;
    }
}

}  // namespace
