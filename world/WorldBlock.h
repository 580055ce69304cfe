#pragma once

#include "items/Placement.h"
#include "world/Hitbox.h"

#include <OgreAxisAlignedBox.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class BlockGrid;
class Character;
class GameServices;
class GovernArea;
class MatchFacet;
class ObjectRegistry;
class Person;
class Platform;
class StaticObject;
class TrenchLine;
class Vehicle;
class VirtualCharacter;

namespace Visual {
class Object;
}

// One cell of the game's 30 by 30 grid: what lies and stands in it, and
// whether its soldiers are fully simulated (active) or only as virtual
// characters (inactive).
class WorldBlock {
public:
    // The y extent of every block's box.
    static constexpr float BOX_HALF_HEIGHT = 10000.0f;

    WorldBlock();
    virtual ~WorldBlock();
    WorldBlock(const WorldBlock&) = delete;
    WorldBlock& operator=(const WorldBlock&) = delete;

    void setGame(GameServices* game);
    GameServices* getGame() const { return mGame; }
    // Keeps x and z of the box; y always spans the whole world height.
    void setBox(const Ogre::AxisAlignedBox& box);
    const Ogre::AxisAlignedBox& getBox() const { return mBox; }
    Ogre::Vector3 getCenter() const { return mBox.getCenter(); }
    void setGridIndex(int32_t column, int32_t row);
    void getGridIndex(int32_t& column, int32_t& row) const;
    // The block keeps and deletes the object.
    void setVisualObject(Visual::Object* object) { mVisualObject = object; }
    Visual::Object* getVisualObject() const { return mVisualObject; }

    bool isActive() const { return mActive; }

    void addCharacter(Character* character);
    void removeCharacter(Character* character);
    const std::vector<Character*>& getCharacters() const { return mCharacters; }

    void addVirtualCharacter(VirtualCharacter* character);
    const std::vector<VirtualCharacter*>& getVirtualCharacters() const { return mVirtualCharacters; }
    const std::vector<VirtualCharacter*>& getVirtualLeaders() const { return mVirtualLeaders; }

    void addStaticObject(StaticObject* object);
    const std::vector<StaticObject*>& getStaticObjects() const { return mStaticObjects; }
    void sortStaticObjects();
    std::vector<StaticObject*> getSupplyCrates() const;
    void addTrenchLine(TrenchLine* line);
    const std::vector<TrenchLine*>& getTrenchLines() const { return mTrenchLines; }
    void addPlatform(Platform* platform);
    const std::vector<Platform*>& getPlatforms() const { return mPlatforms; }
    void sortPlatforms();
    void clearStaticContent();
    // A weapon rack or stash the map puts here.
    void addItemSupplyPoint(const Placement& point);
    const std::vector<Placement>& getItemSupplyPoints() const { return mItemSupplyPoints; }

    void setGovernArea(GovernArea* area) { mGovernArea = area; }
    GovernArea* getGovernArea() const { return mGovernArea; }

    void setWaterFlags(bool nearWater, bool hasWater);
    bool isNearWater() const { return mNearWater; }
    bool hasWater() const { return mHasWater; }

    void setFog(int32_t specificationId, float strength);
    // The strength; the specification id goes to the out value when given.
    float getFog(int32_t* specificationId = nullptr) const;

    // +1 or -1; never below 0.
    void addCombatEventCount(int32_t delta);
    int32_t getCombatEventCount() const { return mCombatEventCount; }

    void addHitbox(const Hitbox& hitbox);
    Hitbox* findHitbox(const std::string& id);
    const std::map<std::string, Hitbox>& getHitboxes() const { return mHitboxes; }

    // Presentation: only the shown flag has an effect on the server.
    void show();
    void hide(bool force);
    bool isShown() const { return mShown; }

    // A random position on the ground plane (y 0) in the box, or in the
    // block when no finite box is given; in a block with water, up to five
    // tries for one above the water.
    Ogre::Vector3 getRandomLandPosition(const Ogre::AxisAlignedBox* box = nullptr) const;
    Ogre::Vector3 getRandomOpenPosition() const;
    bool choosePlatformBox(const Ogre::Vector3& position, Ogre::AxisAlignedBox& box) const;
    // Up to 12 units from the position towards a random land position.
    Ogre::Vector3 moveIntoBlock(const Ogre::Vector3& position) const;

    bool hasSoldiersInRelation(int32_t relationMode, int32_t factionId) const;
    bool hasSoldiersOfFaction(int32_t factionId) const;
    bool hasTwoFactionsPresent() const;
    bool hasCombat() const;
    bool hasCombatAround() const;
    // Living soldiers in the relation to the faction; real soldiers in
    // vehicles only with countInVehicles.
    int32_t countSoldiers(int32_t relationMode, int32_t factionId, bool countWounded,
                          bool countInVehicles = true) const;
    int32_t countSoldiersInBox(int32_t relationMode, int32_t factionId, const Ogre::AxisAlignedBox& box) const;
    void countInTwoBoxes(int32_t relationMode, int32_t factionId, const Ogre::AxisAlignedBox& boxA,
                         const Ogre::AxisAlignedBox& boxB, int32_t& countA, int32_t& countB) const;
    void collectCharactersInBox(int32_t relationMode, int32_t factionId, const Ogre::AxisAlignedBox& box,
                                std::vector<Character*>& characters) const;
    bool isNear(const WorldBlock* other, int32_t steps) const;
    bool isWithinGridDistance(const WorldBlock* other, int32_t steps) const;
    bool findVirtualLeaderInVehicle(const Vehicle* vehicle, VirtualCharacter** leader = nullptr) const;

    // Activation: the virtual characters become characters (the person's
    // own where it stands, the others possibly onto a platform).
    void activate(Person* person);
    // The characters become virtual characters; an inactive block only
    // asks for its teams to be rebuilt.
    void deactivate();
    // Leaders first, so that their squads exist before the members.
    void materializeAll(Person* person);
    void materializeAndDelete(VirtualCharacter* character, Person* person);
    void materialize(VirtualCharacter* character, bool relocate);
    void virtualizeCharacter(Character* character);
    // Up to 200 random land spots; false (with a warning) when none is
    // free.
    bool findMaterializeSpot(Character* character);
    // Back to inactive and empty of soldiers, on a game reset.
    void reset();

    // Virtual teams and virtual combat.
    void rebuildVirtualTeams();
    void simulateVirtualCombat(float dt);
    bool isVirtualCombatRunning() const { return mVirtualCombatRunning; }
    bool isTeamRebuildRequested() const { return mTeamRebuildRequested; }
    // A leader with an empty team unless it leads one already.
    void addVirtualLeader(VirtualCharacter* leader);
    void addVirtualTeamMember(VirtualCharacter* leader, VirtualCharacter* member);
    // A copy; a leader the block does not know stops the program.
    std::vector<VirtualCharacter*> getVirtualTeamMembers(VirtualCharacter* leader) const;
    // Members + 1 of the person's squad in this block.
    int32_t getTeamSize(Person* person) const;
    void collectSquadPersons(int32_t factionId, int32_t orderClass, std::vector<Person*>& leaders,
                             std::vector<Person*>& members) const;
    // Living virtual characters of the faction (mode 0) or of the others
    // (mode 1); mode 2 stops the program.
    std::vector<VirtualCharacter*> getVirtualCharactersByRelation(int32_t factionId, int32_t mode) const;
    Vehicle* findShotTargetVehicle(VirtualCharacter* target) const;
    // The same vehicle, with the way it was found in the log.
    Vehicle* logShotTarget(VirtualCharacter* target) const;
    void removeVirtualCharacter(VirtualCharacter* character);
    void removeVirtualCharacterAndPerson(VirtualCharacter* character);
    void onVirtualCharacterDied(VirtualCharacter* character);

    void updateActive(float dt);
    // The coarse update of an inactive block: its virtual teams move and
    // fight.
    void updateInactive(float dt);
    void updateHitboxes(float dt);
    void removeAndDeleteCharacter(Character* character);
    void collideCharacters();
    void checkIntegrity() const;

private:
    friend struct GameTestAccess;

    bool isFactionActive(int32_t factionId) const;
    void setActive(bool active);
    // Tells the grid whether the block holds characters or hitboxes.
    void noteBusy();
    // One pass of virtual fire: each living virtual character may hit an
    // enemy.
    void runCombatPass();
    void damageVehicleInCombat(Vehicle* vehicle, VirtualCharacter* shooter, VirtualCharacter* target);
    void killInCombat(VirtualCharacter* shooter, VirtualCharacter* target);
    // Whether the virtual character is still listed (it may have died and
    // gone during a pass).
    bool holdsVirtualCharacter(const VirtualCharacter* character) const;

    GameServices* mGame = nullptr;
    // The game's grid, registry and match; null without a game.
    BlockGrid* mGrid = nullptr;
    ObjectRegistry* mRegistry = nullptr;
    MatchFacet* mMatch = nullptr;
    Ogre::AxisAlignedBox mBox;
    std::vector<VirtualCharacter*> mVirtualCharacters;
    std::map<VirtualCharacter*, std::vector<VirtualCharacter*>> mVirtualTeams;
    std::vector<VirtualCharacter*> mVirtualLeaders;
    std::vector<StaticObject*> mStaticObjects;
    std::vector<TrenchLine*> mTrenchLines;
    std::vector<Platform*> mPlatforms;
    std::vector<Placement> mItemSupplyPoints;
    std::vector<Character*> mCharacters;
    int32_t mColumn = 0;
    int32_t mRow = 0;
    // Written only through setActive, which tells the grid as well.
    bool mActive = false;
    GovernArea* mGovernArea = nullptr;
    float mVirtualCombatTimer = 0.0f;
    Visual::Object* mVisualObject = nullptr;
    bool mVirtualCombatRunning = false;
    float mBaseCombatNoticeTimer = -1.0f;
    bool mShown = false;
    bool mNearWater = false;
    bool mHasWater = false;
    int32_t mCombatEventCount = 0;
    float mHitboxTimer = 0.0f;
    std::map<std::string, Hitbox> mHitboxes;
    float mFogStrength = 0.0f;
    int32_t mFogSpecificationId = -1;
    int32_t mTeamRebuildCounter = 0;
    bool mTeamRebuildRequested = false;
    // A virtual character killed in combat leaves the block only once its
    // death has been reported.
    bool mDeferDeadRemoval = false;
    VirtualCharacter* mPendingDeadRemoval = nullptr;
    // Reused by the combat passes.
    std::vector<VirtualCharacter*> mCombatScratch;
    // Kept across updates so the per-frame removal pass does not allocate.
    std::vector<Character*> mCharactersToRemove;
    // The vehicles near the block in this update's collision pass.
    std::vector<Vehicle*> mNearVehicles;
};

// The block itself and its eight surrounding blocks, diagonals included.
bool blocksWithinOneStep(const WorldBlock& a, const WorldBlock& b);
