#pragma once

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <memory>
#include <string>

class BlockGrid;
class GameServices;

namespace Visual {
class Object;
}

// Faction relation modes of triggers, scoring and block queries.
enum FactionRelation : int32_t { SAME_FACTION = 0, OTHER_FACTION = 1, ANY_FACTION = 2 };

bool matchesFactionRelation(int32_t mode, int32_t factionA, int32_t factionB);
// Two real factions (0 or more) that differ.
bool areHostileFactions(int32_t factionA, int32_t factionB);
// Whether the world block of that grid index holds a living soldier of
// another faction than the given one; soldiers in vehicles do not count.
bool blockHasSoldiersOfOtherFaction(int32_t faction, int32_t blockIndex, const BlockGrid* grid);

// Anything a soldier can hold or that lies in the world as an object.
class Item {
public:
    Item();
    // The visual object leaves the world and goes with the item.
    virtual ~Item();
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    // Names the item and binds it to its game, once, at creation.
    virtual void setup(const std::string& name, GameServices* game);
    virtual void setPosition(const Ogre::Vector3& position) = 0;
    virtual Ogre::Vector3 getPosition() const = 0;
    virtual void setOrientation(const Ogre::Quaternion& orientation) = 0;
    virtual Ogre::Quaternion getOrientation() const = 0;
    // The visual object enters or leaves the world.
    virtual void addToWorld();
    virtual void removeFromWorld();
    virtual void updateVisual();

    const std::string& getName() const { return mName; }
    GameServices* getGame() const { return mGame; }
    // The item keeps the visual the visual manager made for it.
    void setVisualObject(Visual::Object* object);
    Visual::Object* getVisualObject() const { return mVisualObject.get(); }
    bool isVisible() const { return mVisible; }
    // Tells the visual object only when the visibility changes.
    void setVisible(bool visible);
    // False without a visual object.
    bool isInView() const;

private:
    std::unique_ptr<Visual::Object> mVisualObject;
    GameServices* mGame = nullptr;
    std::string mName = "unnamed item";
    bool mVisible = true;
};
