#pragma once

#include <OgreAxisAlignedBox.h>
#include <OgreVector.h>

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

class BlockGrid;
class Character;
class GameServices;
class ObjectRegistry;
class TiXmlElement;
class TiXmlNode;
class WorldBlock;

// A base that factions capture and hold. Once a second the soldiers in its
// capture zone give each faction a share; a faction with a large enough
// share starts a countdown, and when it runs out the leading faction takes
// the base. Countdowns and owner changes go through the game's interaction
// so that clients see them.
class GovernArea {
public:
    // A share above this starts and keeps a capture.
    static constexpr float CAPTURE_SHARE = 0.65f;

    virtual ~GovernArea() = default;

    void init(GameServices* game, int32_t id);
    void setKey(const std::string& value) { key = value; }
    void setNames(const std::string& first, const std::string& second);
    // The zone spans the size around the position (y -1000..1000), the inner
    // zone half of it; the block holding the position becomes the base's.
    // Fatal for a zone across 5 or more block borders or a position outside
    // the world: the map is broken.
    void setCaptureZone(const Ogre::Vector3& position, const Ogre::Vector3& size);
    void setCapturable(bool value) { capturable = value; }
    void setSimulationDefenseModifier(float value) { simulationDefenseModifier = value; }
    void setSimulationAttackModifier(float value) { simulationAttackModifier = value; }

    const std::string& getName() const { return name; }
    const std::string& getSecondName() const { return secondName; }
    const std::string& getKey() const { return key; }
    int32_t getId() const { return id; }
    void setId(int32_t value) { id = value; }
    const Ogre::AxisAlignedBox& getCaptureZone() const { return captureZone; }
    const Ogre::AxisAlignedBox& getInnerZone() const { return innerZone; }
    WorldBlock* getWorldBlock() const { return worldBlock; }
    bool isCapturable() const { return capturable; }
    float getSimulationDefenseModifier() const { return simulationDefenseModifier; }
    float getSimulationAttackModifier() const { return simulationAttackModifier; }
    // -1 while no faction holds the base. Setting it tells nobody.
    int32_t getOwnerId() const { return ownerId; }
    void setOwnerId(int32_t value) { ownerId = value; }
    // The territory: blocks the game gave the base. The base's own block,
    // one listed already or none is passed over; a block of another base
    // breaks the territory and stops the program.
    void addBlock(WorldBlock* block);
    const std::vector<WorldBlock*>& getBlocks() const { return blocks; }
    // Within 2 x steps columns and rows of the base's block.
    bool isNear(const WorldBlock* block, int32_t steps) const;
    // x and z drawn in the capture zone, y 0.
    Ogre::Vector3 getRandomPointInZone() const;

    // Below 0 while no capture runs.
    float getCountdown() const { return countdown; }
    void setCountdown(float seconds) { countdown = seconds; }
    // 0 for a faction without a share.
    float getShare(int32_t factionId) const;
    const std::map<int32_t, float>& getShares() const { return shares; }
    // The faction of the largest share other than the owner; the lower id
    // wins a tie.
    int32_t getLeadingCapturer() const;
    bool isUnderAttack() const { return underAttack; }
    bool isOwnerOutnumbered() const { return ownerOutnumbered; }
    float getHeldTime() const { return heldTime; }
    // The seconds a capture takes that starts now.
    float getCaptureDuration() const;
    // The owner may lose the match with this base: its last capturable one,
    // and no spawn position left.
    bool isOnLastBaseWithoutSpawnPoints(int32_t owner) const;
    // Living soldiers of the faction in the 5 by 5 blocks around the base,
    // those in vehicles too.
    int32_t countSoldiersAround(int32_t factionId) const;
    // The faction's living soldiers in the capture zone.
    void collectCharactersInZone(int32_t factionId, std::vector<Character*>& out) const;

    // The once-a-second steps, capture then countdown.
    void updateCapture(float dt);
    void updateCountdown(float dt);
    // Resets the countdown; a new owner is told to the players, rewards the
    // capturers and is reported to the metagame and the journal.
    void changeOwner(int32_t newOwner);
    // Before a snapshot is read: no owner, no capture.
    void reset();

    // The state clients mirror. The reader takes bytes from the server: a
    // count is bounded by the bytes left, an owner that names no faction is
    // kept.
    void writeState(std::ostream& out) const;
    void readState(std::istream& in);
    // The save game's base element; missing attributes keep their values.
    void readXml(const TiXmlElement* element);
    void writeXml(TiXmlNode* parent) const;
    // The faction the map gives the base; -1 none.
    int32_t getMapFactionIndex() const { return mapFactionIndex; }
    void setMapFactionIndex(int32_t index) { mapFactionIndex = index; }

private:
    // The factions that may take shares: every other faction, or every
    // faction while nobody owns the base.
    void collectCapturers();
    void countZones();
    void updateCaptureAny();
    void updateCaptureTargeted();
    // Both capture steps start here: flags cleared, zones counted,
    // capturers collected. Answers what a zone count is divided by for its
    // share (never 0), and the owner's inner count.
    float startCaptureStep(int32_t& ownerInner);
    // The owner's share is stored; a running countdown marks the base under
    // attack and, except on a last base, stops when the leading capturer's
    // share falls short, or ends at once when only his soldiers are around
    // the owner's only base.
    void finishCaptureStep(float divisor, bool last);
    // The owner is a faction whose zone was counted.
    bool hasCountedOwner() const;
    // Through the interaction when the game has one.
    void requestCountdown(float seconds);
    void requestOwner(int32_t factionId);
    // An owner read from outside: -1 or a faction index.
    bool isValidOwner(int32_t value) const;

    GameServices* game = nullptr;
    // The game's grid and registry; null without a game.
    BlockGrid* grid = nullptr;
    ObjectRegistry* registry = nullptr;
    int32_t id = -1;
    Ogre::AxisAlignedBox captureZone;
    Ogre::AxisAlignedBox innerZone;
    WorldBlock* worldBlock = nullptr;
    int32_t mapFactionIndex = -1;
    int32_t ownerId = -1;
    std::string name = "unnamed location";
    std::string secondName = "unnamed location";
    std::string key;
    std::vector<WorldBlock*> blocks;
    bool underAttack = false;
    bool ownerOutnumbered = false;
    float countdown = -1.0f;
    std::map<int32_t, float> shares;
    float heldTime = 0.0f;
    bool capturable = true;
    float simulationDefenseModifier = 1.0f;
    float simulationAttackModifier = 1.0f;
    // Kept between steps so the counting does not allocate.
    std::vector<int32_t> zoneCounts;
    std::vector<int32_t> innerCounts;
    std::vector<int32_t> capturers;
};
