#pragma once

#include "definitions/WeaponSpec.h"
#include "items/ItemKey.h"
#include "items/ItemSlot.h"
#include "items/PickupId.h"
#include "items/Weapon.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/SoldierKit.h"

#include <OgreVector.h>

class Application;

namespace TestSupport {

// A soldier of faction 0 facing along x and aiming slightly aside, made by a
// kit (on the application, when one is given) whose game applies the item
// events the tests cause through Events, with the helpers that arm him and
// name his items.
template <typename Events>
struct ArmedSoldierStage {
    explicit ArmedSoldierStage(Application* application = nullptr) : kit(0.0f, application), events(&kit.game) {
        GameTestAccess::interaction(kit.game) = &events;
        soldier = kit.makeSoldier();
        person = soldier->getPerson();
        soldier->setFacing(Ogre::Vector3::UNIT_X, Ogre::Vector3(0.6f, 0.0f, 0.8f));
    }
    ~ArmedSoldierStage() { GameTestAccess::interaction(kit.game) = kit.interaction.get(); }
    ArmedSoldierStage(const ArmedSoldierStage&) = delete;
    ArmedSoldierStage& operator=(const ArmedSoldierStage&) = delete;

    PickupId stored(int32_t kind, int32_t index, int32_t source) {
        return makeStoredItemPickupId(&kit.game, ItemKey(kind, index), source, "", Ogre::Vector3::ZERO);
    }
    void setSlot(int32_t type, int32_t index, int32_t amount) {
        ItemSlot slot;
        slot.setIndex(index);
        slot.amount = amount;
        person->setItemSlot(type, slot);
    }
    // A weapon of the definition in the slot's hand (primary or secondary),
    // in hand when asked.
    Weapon* arm(WeaponSpec* spec, int32_t slotType, int32_t amount, bool inHand, int32_t syncId = -1) {
        Weapon* weapon = kit.game.createWeapon(spec->getIndex(), syncId);
        setSlot(slotType, spec->getIndex(), amount);
        if (slotType == 0)
            soldier->setPrimaryWeapon(weapon);
        else
            soldier->setSecondaryWeapon(weapon);
        if (inHand) {
            soldier->setCurrentWeapon(weapon);
            weapon->addToWorld();
        }
        return weapon;
    }
    // Where a dropped item lies: 0.8 along the aim from position plus up,
    // and one step of its velocity (0.005 along the aim) on.
    Ogre::Vector3 dropPoint() const {
        return soldier->getPosition() + soldier->getUpDirection() + soldier->getAimDirection() * 0.805f;
    }

    SoldierKit kit;
    Events events;
    Fighter* soldier = nullptr;
    Person* person = nullptr;
};

}  // namespace TestSupport
