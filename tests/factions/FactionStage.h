/*
 * Builds the game that the faction tests run in and records what comes out of it. FactionStage
 * puts a grid, factions and a scripted metagame into a Game, and its helpers add bases and
 * soldiers. The message display, the interaction and the journal are replaced by recorders that
 * keep messages, events and hook calls as plain values for the tests to compare. Owner and
 * countdown events are noted and then passed on, so the game changes too, while messages and
 * rewards are only noted.
 */
#pragma once

#include "app/Application.h"
#include "app/headless/VisualHudInterface.h"
#include "config/CharacterSpec.h"
#include "config/SoldierGroup.h"
#include "core/BinaryStream.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "game/Game.h"
#include "network/Interaction.h"
#include "progression/Journal.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScriptedMetaGame.h"
#include "world/ObjectRegistry.h"
#include "world/VirtualCharacter.h"
#include "world/WorldBlock.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace TestSupport {

// The bytes in upper-case hex, a blank after every four.
inline std::string hexWords(const std::string& bytes) {
    static const char* const HEX = "0123456789ABCDEF";
    std::string hex;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0 && i % 4 == 0)
            hex += ' ';
        // The cast keeps bytes above 0x7F from becoming negative indexes where char is signed:
        // 0xC8 gives 12 and 8, so "C8".
        hex += HEX[(unsigned char)bytes[i] >> 4];
        hex += HEX[(unsigned char)bytes[i] & 15];
    }
    return hex;
}

// Commander messages: text, value and class.
class MessageHud : public Visual::HudInterface {
public:
    bool addMessage(const std::string& text, float value, int messageClass, const Ogre::ColourValue&) override {
        // to_string prints six decimals, so a value of -1 is kept as "text | -1.000000".
        messages.push_back(text + " | " + std::to_string(value));
        (void)messageClass;
        return true;
    }
    std::vector<std::string> messages;
};

// The base and message events, as their calls; countdowns as the bytes of
// their float. The events are applied as on a server.
class BaseEventRecorder : public Interaction {
public:
    explicit BaseEventRecorder(Game* game) : Interaction(game) {}
    void setBaseOwner(GovernArea* base, int32_t factionId, bool replaying) override {
        // Noted before the event is applied, so that anything it sets off lands later in the list.
        calls.push_back("owner " + std::to_string(base->getId()) + " " + std::to_string(factionId));
        Interaction::setBaseOwner(base, factionId, replaying);
    }
    void setBaseCountdown(GovernArea* base, float seconds, bool replaying) override {
        std::ostringstream bytes;
        // The bytes make the comparison exact and also pin the byte order: 10.0 is kept as
        // "00002041", low byte first.
        writeFloat(bytes, seconds);
        static const char* const HEX = "0123456789abcdef";
        std::string hex;
        for (unsigned char c : bytes.str()) {
            hex += HEX[c >> 4];
            hex += HEX[c & 15];
        }
        calls.push_back("countdown " + std::to_string(base->getId()) + " " + hex);
        Interaction::setBaseCountdown(base, seconds, replaying);
    }
    void showMessage(bool translate, const std::string& key, int32_t factionId, const Ogre::Vector3& position,
                     float priority, const std::vector<std::pair<std::string, std::string>>& replacements,
                     Character*, bool) override {
        std::ostringstream call;
        // The character and the last flag are not recorded, so a test can't tell calls apart by
        // them.
        call << "message " << (translate ? "translated " : "") << key << " " << factionId << " (" << position.x
             << "," << position.y << "," << position.z << ") " << priority;
        for (const auto& replacement : replacements)
            call << " " << replacement.first << "=" << replacement.second;
        calls.push_back(call.str());
    }
    void giveReward(Character*, const RewardPair& reward, bool) override {
        // Only the xp amount is kept, one entry for each rewarded character, in the order of the
        // calls.
        rewards.push_back(reward.xp.getValue(0.0f));
    }
    std::vector<std::string> calls;
    std::vector<float> rewards;
};

// Counts the faction hooks.
class HookJournal : public Journal {
public:
    void onBaseCapture(const GovernArea*) override { ++baseCaptures; }
    void onCommsDisabled(const Faction*) override { ++commsChanges; }
    int baseCaptures = 0;
    int commsChanges = 0;
};

// A game on the 30 by 30 grid with initialised factions named "Red",
// "Blue", "Green", ... whose group "default" speaks the given texts, a
// scripted metagame, a message display, a recording interaction and
// journal. Soldiers and bases are added by the tests.
struct FactionStage {
    explicit FactionStage(int32_t factionCount = 2) {
        // The application takes the metagame over and ownedLink is empty from here on. The
        // reference link was bound to the object before that, so the tests can still reach it.
        application.setMetaGameInterface(std::move(ownedLink));
        link.setApplication(&application);
        link.setGame(&game);
        GameTestAccess::buildGrid(game);
        // The display and the interaction are members of the stage, and the game only borrows them
        // until the destructor takes them back.
        GameTestAccess::hud(game) = &hud;
        GameTestAccess::interaction(game) = &events;
        // The journal is replaced by one on the heap, which stays with the game: the destructor
        // does not take it back. The member journal is a second pointer to it for reading the
        // counts.
        delete GameTestAccess::journal(game);
        GameTestAccess::journal(game) = journal = new HookJournal();
        static const char* const NAMES[] = {"Red", "Blue", "Green", "Grey"};
        std::vector<FactionMatchSettings> settings(static_cast<size_t>(factionCount));
        for (int32_t index = 0; index < factionCount; ++index) {
            Faction* faction = new Faction();
            faction->init(&game);
            faction->setIndex(index);
            // The names repeat after four, so a fifth faction would be "Red" again.
            faction->setNames(NAMES[index % 4], NAMES[index % 4]);
            // One value per grid block, 900 in all, which is why the grid has to be built before
            // the factions.
            faction->initBlockValues(int32_t(game.getBlockGrid().getWorldBlocks().size()));
            CharacterSpec* spec = new CharacterSpec();
            faction->getSoldierGroup(0)->setCharacterSpec(spec);
            // Kept so that addText can reach the spec of each faction later.
            specs.push_back(spec);
            game.getRegistry().addFaction(faction);
            factions.push_back(faction);
            // Both rules for losing without bases start switched off. A test that needs one turns
            // it on after the stage is built.
            settings[size_t(index)].lose_without_bases = false;
        }
        game.setFactionMatchSettings(settings);
        game.getMatchSettings().lose_last_base_without_spawnpoints = false;
        game.messageSuppressionTimer = -1.0f;
    }
    ~FactionStage() {
        // This runs before any member is destroyed. The metagame belongs to the application, which
        // outlives the game, so it must not keep a pointer to it. The recorder events is destroyed
        // before the game, so the game must not keep a pointer to that either.
        link.setGame(nullptr);
        GameTestAccess::hud(game) = nullptr;
        GameTestAccess::interaction(game) = nullptr;
    }
    // A copy would hold a link and raw pointers that still lead into the first stage.
    FactionStage(const FactionStage&) = delete;
    FactionStage& operator=(const FactionStage&) = delete;

    // Every faction's group "default" says the text for the key.
    void addText(const std::string& key, const std::string& text) {
        for (CharacterSpec* spec : specs)
            spec->texts.add(key, text, -1);
    }
    WorldBlock* block(int32_t column, int32_t row) { return game.getBlockGrid().getBlock(column, row); }
    // A base of 20 by 20 in the middle of the block, held by the owner.
    GovernArea* addBase(int32_t column, int32_t row, int32_t owner, const std::string& name = "base") {
        GovernArea* base = game.createBase(block(column, row)->getCenter(), Ogre::Vector3(20.0f, 0.0f, 20.0f), name,
                                           name, -1, true);
        // Sets the owner directly instead of through changeOwner, so the setup leaves no owner
        // event, message or reward in the recorders.
        base->setOwnerId(owner);
        return base;
    }
    // A living soldier of the faction at the position, in its block.
    Character* addSoldier(int32_t faction, const Ogre::Vector3& position) {
        // The stage owns the person and the character, while the block and the character hold
        // plain pointers. Those stay valid when the vectors grow, because only the unique_ptrs
        // move.
        persons.push_back(std::make_unique<Person>());
        persons.back()->setFactionId(faction);
        characters.push_back(std::make_unique<Character>());
        Character* character = characters.back().get();
        character->setPerson(persons.back().get());
        character->setPosition(position);
        // The block is looked up from the position, which must therefore lie on the grid.
        game.getBlockGrid().getBlockAt(position)->addCharacter(character);
        return character;
    }
    void addSoldiers(int32_t faction, const Ogre::Vector3& position, int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            addSoldier(faction, position);
    }
    // The metagame documents sent so far, then forgotten.
    std::vector<std::string> takeSent() {
        std::vector<std::string> sent;
        sent.swap(link.sent);
        return sent;
    }

    // The order of the members matters, as they are destroyed from last to first: the game goes
    // before the application, characters and persons that it can point to. The log capture is made
    // first and goes last.
    LogCapture capture;
    std::vector<std::unique_ptr<Person>> persons;
    std::vector<std::unique_ptr<Character>> characters;
    Application application;
    MessageHud hud;
    Game game{&application};
    BaseEventRecorder events{nullptr};
    HookJournal* journal = nullptr;
    std::vector<Faction*> factions;
    std::vector<CharacterSpec*> specs;
    std::unique_ptr<ScriptedMetaGame> ownedLink = std::make_unique<ScriptedMetaGame>();
    ScriptedMetaGame& link = *ownedLink;
};

}  // namespace TestSupport
