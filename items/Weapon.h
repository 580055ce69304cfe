#pragma once

#include "core/Handle.h"
#include "items/FreeItem.h"

#include <cstdint>

class IdCounter;

// The ids of weapons made without a game, which only tests make (a game
// counts its own, ObjectIds): back to 0, and the next one.
void resetWeaponIds();
int32_t peekWeaponId();

#include <OgreMatrix4.h>
#include <OgreRay.h>

#include <memory>
#include <vector>

class Character;
class StaticObject;
class WeaponSpec;

// A weapon, carried, mounted or lying in the world. On top of the free item
// it keeps its magazine, the time until it may fire again, the spread that
// sustained fire builds up and the health of each of its shields.
class Weapon : public FreeItem {
public:
    // Takes the next id of the counter (a game's weapons'), which it keeps
    // above the ids set later; its id is its sync id.
    explicit Weapon(IdCounter& ids);
    // Takes the next id of the weapons made without a game.
    Weapon();
    ~Weapon() override;
    Weapon(const Weapon&) = delete;
    Weapon& operator=(const Weapon&) = delete;

    int32_t getId() const { return mId; }
    // Ids outside isSyncId are ignored (the weapon keeps its number); an id at
    // or above its counter raises the counter past the id.
    void setId(int32_t id);
    // Holders take one count each; the handle reads empty once the item is
    // gone.
    ZKT::Handle<Weapon> acquireHandle() const { return mHandle; }
    WeaponSpec* getSpec() const { return mSpec; }
    // Takes the radius and the shields of the definition; the first weapon
    // with shields gets its collision object here.
    void setSpec(WeaponSpec* spec);
    // The item key index of the weapon's definition; -1 without one.
    int32_t getSpecIndex() const;

    // The shields' one collision object for index 0; none otherwise.
    StaticObject* getShieldObject(int32_t index) const;
    bool hasShields() const;
    float getShieldHealth(int32_t index) const;
    // The first intact shield, in the definition's order, that the ray hits;
    // -1 and -1 when none.
    bool intersectShields(const Ogre::Ray& ray, int32_t& shieldIndex, float& distance) const;
    // A broken shield's health is -1 whatever it was.
    void breakShield(int32_t index);
    // Moves the shields with the weapon.
    void updateShieldTransforms();
    // Cosine limit between the weapon's flat forward and the flat direction
    // to a target.
    void setAimCone(float cosine) { mAimCone = cosine; }

    bool canShootStanding() const;
    bool canShootCrouching() const;
    bool isSuppressed() const;
    // The definition deploys into cover.
    bool isDeployable() const;

    float getRetriggerTimer() const { return mRetriggerTimer; }
    float getSpread() const { return mSpread; }
    void setSpread(float spread) { mSpread = spread; }
    int32_t getMagazineCount() const { return mMagazineCount; }
    void setMagazineCount(int32_t count) { mMagazineCount = count; }
    // Empty, or -1 for a weapon without a magazine.
    void emptyMagazine();
    // A single-use weapon (class 3) that is spent.
    bool isUsedUp() const;
    // The aim skill left after the spread, times the definition's factor;
    // 0 to 1.
    float getAccuracy(float aimSkill) const;

    // Firing and magazine operations; soldier states drive them.
    virtual bool canFire() const;
    // One shot (or burst element) from the muzzle towards the target; true
    // when a shot was made. The time step scales straight shots to a step.
    virtual bool fire(const Ogre::Vector3& target, float aimSkill, float dt, Character* shooter, float precision,
                      bool lastOfBurst);
    // False for classes 3 and 5, else while the magazine is not full.
    virtual bool canReload() const;
    // Fills the magazine; a weapon without a definition stops the program.
    virtual void reload();
    // One round more, up to the magazine size.
    virtual void addRound();
    // Classes 1 and 2 must be cycled after each shot.
    virtual bool isCycled() const;
    virtual void setCycled() { mCycled = true; }
    virtual Ogre::Vector3 getMuzzlePosition() const;
    // Every shield back to the definition's health.
    virtual void resetShields();
    virtual void playCycleSound();
    virtual void playMagazineInSound();
    virtual void playMagazineOutSound();
    // Also cycles the weapon.
    virtual void playCycleInSound();
    virtual void playCycleOutSound();

    // Timers and spread run also while the weapon is held.
    void update(float dt) override;
    float getVisibleHeight() const override;
    bool canBePickedUpBy(const Person* person) const override;
    void alignToSurface(const Ogre::Vector3& normal) override;
    // A soldier who may take it as his secondary picks it up by touch;
    // anyone else pushes it.
    void onCharacterContact(Character* character, const Ogre::Vector3& push, float speed) override;
    // The free item form, id, retrigger timer, magazine, spread, then a
    // count byte and the shield healths.
    void write(std::ostream& out) const override;
    // Takes the id as it comes, without raising the counter; values that are
    // not finite are never taken.
    void read(std::istream& in, bool skip) override;
    void onStop() override;
    const SoundTable& getSoundTable() const override;
    void reserveFor(const std::string& playerName) override;

    // A value the soldier's animation passes on to the weapon in hand.
    void onHandEvent(int32_t value) { mLastHandEvent = value; }
    int32_t getLastHandEvent() const { return mLastHandEvent; }

private:
    void playCue(int32_t key, const Ogre::Vector3& position, float volume) const;

    IdCounter* mIds;
    int32_t mId;
    float mRetriggerTimer = 0.0f;
    int32_t mMagazineCount = 0;
    float mSpread = 0.0f;
    std::vector<float> mShieldHealths;
    float mAimCone = 0.9f;
    WeaponSpec* mSpec = nullptr;
    ZKT::Handle<Weapon> mHandle;
    bool mCycled = true;
    Ogre::Matrix4 mTransform = Ogre::Matrix4::IDENTITY;
    Ogre::Matrix4 mInverseTransform = Ogre::Matrix4::IDENTITY;
    std::unique_ptr<StaticObject> mShieldObject;
    int32_t mLastHandEvent = -1;
};
