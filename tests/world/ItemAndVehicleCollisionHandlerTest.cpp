/*
 * Places items, vehicles, soldiers and boxes so that they overlap, runs the item or the vehicle
 * collision handler once, and checks which contacts were reported and how strongly bodies were
 * pushed. The fixture's builders enter each soldier, box and vehicle into the list that the
 * matching collide() passes on. Item contacts are counted by a probe item. Vehicle pushes are read
 * from the last impact's two points, and destroyed objects from the kit's interaction.
 */
#include "world/FreeItemWorldCollisionHandler.h"
#include "world/VehicleWorldCollisionHandler.h"

#include "config/StaticObjectSpec.h"
#include "core/physics/ParticleSystem.h"
#include "definitions/VehicleSpec.h"
#include "items/FreeItem.h"
#include "items/Vehicle.h"
#include "soldiers/Fighter.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/VehicleKit.h"
#include "world/StaticObject.h"

#include <OgreMatrix4.h>

#include <gtest/gtest.h>

#include <OgreMath.h>

#include <memory>
#include <vector>

using TestSupport::SoldierKit;

namespace {

// Counts what the handler tells it; expires on a soldier when asked to.
class ProbeItem : public FreeItem {
public:
    // Replaces the item's own ground response and reports an impact speed of zero, so the ground
    // plays no part in these tests.
    void groundContact(const Ogre::Vector3&, const Ogre::Vector3&, bool, float& impactSpeed) override {
        impactSpeed = 0.0f;
    }
    void onCharacterContact(Character*, const Ogre::Vector3&, float) override {
        ++soldiers;
        // Expiring in the middle of the handler's pass is the point: it shows which contacts are
        // still reported afterwards.
        if (expiresOnSoldier)
            expireNow();
    }
    void onStaticObjectImpact(StaticObject*, float) override { ++objects; }
    void onVehicleContact(Vehicle*) override { ++vehicles; }

    bool expiresOnSoldier = false;
    int soldiers = 0;
    int objects = 0;
    int vehicles = 0;
};

const Ogre::Vector3 CENTRE(300.0f, 0.0f, 300.0f);

struct CollisionStage : ::testing::Test {
    // A box object of the half extents whose centre stands at the point.
    StaticObject* boxAt(const Ogre::Vector3& centre, const Ogre::Vector3& half) {
        objects.emplace_back(new StaticObject(&kit.game));
        StaticObject* object = objects.back().get();
        object->setShapeType(StaticObject::SHAPE_BOX);
        // The local box is centred on the origin, so the given point is the middle of the box and
        // not its foot.
        object->setLocalBox(Ogre::AxisAlignedBox(-half, half));
        Ogre::Matrix4 transform = Ogre::Matrix4::IDENTITY;
        transform.makeTrans(centre);
        object->setPlacement(transform, transform.inverse(), Ogre::Quaternion::IDENTITY, centre);
        object->setCollides(true);
        staticList.push_back(object);
        return object;
    }
    Fighter* soldierAt(const Ogre::Vector3& position) {
        Fighter* soldier = kit.makeSoldier();
        soldier->setPosition(position);
        characterList.push_back(soldier);
        return soldier;
    }
    // Standing with its place (the tires' mean) at the point.
    Vehicle* vehicleAt(const Ogre::Vector3& position, float mass = 1.0f) {
        VehicleSpec& spec = vehicles.define();
        spec.mass = mass;
        Vehicle* vehicle = &vehicles.spawn(&kit.game, spec, position - Ogre::Vector3(0.0f, spec.tireRadius, 0.0f));
        vehicleList.push_back(vehicle);
        return vehicle;
    }
    ProbeItem& itemAt(const Ogre::Vector3& position, const Ogre::Vector3& velocity) {
        // Each item is held by its own pointer, so the returned reference stays valid when more
        // items are added.
        items.emplace_back(new ProbeItem());
        ProbeItem& item = *items.back();
        item.setup("probe", &kit.game);
        item.addToWorld();
        item.setPosition(position);
        item.setVelocity(velocity);
        return item;
    }
    void collide(FreeItem& item) {
        FreeItemWorldCollisionHandler handler;
        handler.setCharacters(&characterList);
        handler.setStaticObjects(&staticList);
        handler.setVehicles(&vehicleList, nullptr);
        handler.setItem(&item);
        handler.process();
    }
    // Other vehicles are tested from the given index on. The tests pass 1 because the vehicle
    // under test was created first and stands at index 0.
    void collide(Vehicle* vehicle, int32_t firstVehicle) {
        VehicleWorldCollisionHandler handler(&kit.game.getRegistry(), &kit.game);
        handler.setStaticObjects(&staticList);
        handler.setVehicles(&vehicleList, vehicle);
        handler.setFirstVehicleIndex(firstVehicle);
        handler.setVehicle(vehicle);
        handler.process();
    }

    // Everything below is destroyed before the kit, whose game the vehicles, boxes and items were
    // set up with.
    SoldierKit kit;
    TestSupport::VehicleKit vehicles;
    std::vector<std::unique_ptr<StaticObject>> objects;
    std::vector<std::unique_ptr<ProbeItem>> items;
    std::vector<Character*> characterList;
    std::vector<StaticObject*> staticList;
    std::vector<Vehicle*> vehicleList;
};

TEST_F(CollisionStage, AStillItemMeetsOnlyStaticObjectsAMovingOneEverything) {
    // The item is in the middle of the box and 1 above the spot where soldier and vehicle stand,
    // within reach of all three. The two passes differ only in the item's velocity.
    const Ogre::Vector3 at = CENTRE + Ogre::Vector3(0.0f, 1.0f, 0.0f);
    soldierAt(CENTRE);
    boxAt(at, Ogre::Vector3(1.0f, 1.0f, 1.0f));
    vehicleAt(CENTRE);
    ProbeItem& still = itemAt(at, Ogre::Vector3::ZERO);
    collide(still);
    EXPECT_EQ(still.soldiers, 0);
    EXPECT_EQ(still.objects, 1);
    EXPECT_EQ(still.vehicles, 0);

    ProbeItem& moving = itemAt(at, Ogre::Vector3(0.05f, 0.0f, 0.0f));
    collide(moving);
    EXPECT_EQ(moving.soldiers, 1);
    EXPECT_EQ(moving.objects, 1);
    EXPECT_EQ(moving.vehicles, 1);
}

TEST_F(CollisionStage, AnItemExpiringOnASoldierSkipsTheOtherSoldiersOnly) {
    const Ogre::Vector3 at = CENTRE + Ogre::Vector3(0.0f, 1.0f, 0.0f);
    soldierAt(CENTRE);
    // Only 0.1 from the first, so he would be hit as well if the pass over the soldiers went on.
    // The count of 1 shows that it stops, while the box and the vehicle still get their contact.
    soldierAt(CENTRE + Ogre::Vector3(0.1f, 0.0f, 0.0f));
    boxAt(at, Ogre::Vector3(1.0f, 1.0f, 1.0f));
    vehicleAt(CENTRE);
    ProbeItem& grenade = itemAt(at, Ogre::Vector3(0.05f, 0.0f, 0.0f));
    grenade.expiresOnSoldier = true;
    collide(grenade);
    EXPECT_EQ(grenade.soldiers, 1);
    EXPECT_EQ(grenade.objects, 1);
    EXPECT_EQ(grenade.vehicles, 1);
}

TEST_F(CollisionStage, VehiclesShareTheOverlapByMass) {
    // Bounding boxes 2.2 wide, 0.4 into each other.
    Vehicle* light = vehicleAt(CENTRE, 1.0f);
    Vehicle* heavy = vehicleAt(CENTRE + Ogre::Vector3(1.8f, 0.0f, 0.0f), 3.0f);
    collide(light, 1);
    // The impact end lies five times the pushed depth from its point.
    EXPECT_NEAR((light->getLastImpactEnd() - light->getLastImpactPoint()).length(), 0.3f * 5.0f, 1e-3f);
    EXPECT_NEAR((heavy->getLastImpactEnd() - heavy->getLastImpactPoint()).length(), 0.1f * 5.0f, 1e-3f);
    EXPECT_LT((light->getLastImpactEnd() - light->getLastImpactPoint()).x, 0.0f);
    EXPECT_GT((heavy->getLastImpactEnd() - heavy->getLastImpactPoint()).x, 0.0f);
}

TEST_F(CollisionStage, AHeavyFastVehicleFlattensADriveOverObject) {
    StaticObjectSpec fence;
    fence.destroy_on_drive_over = true;
    struct Case {
        float speed;
        bool flattened;
    };
    // Mass 10: flattened above 0.01 per step.
    for (const Case& c : {Case{0.02f, true}, Case{0.005f, false}}) {
        SCOPED_TRACE(c.speed);
        // Vehicle, cube and recorded calls of the previous case must go, or they would count in
        // this one.
        kit.interaction->destroyed.clear();
        staticList.clear();
        vehicleList.clear();
        // Turned an eighth, so that the body's world box reaches past the
        // bounding box's front face (0.1 ahead of the body's own).
        Vehicle* vehicle = vehicleAt(CENTRE, 10.0f);
        const Ogre::Quaternion turn(Ogre::Radian(Ogre::Math::PI / 4.0f), Ogre::Vector3::UNIT_Y);
        TestSupport::VehicleKit::turn(*vehicle, turn);
        const Ogre::Vector3 forward = vehicle->getForwardAxis();
        // The speed is set along the turned forward axis, so the vehicle drives straight at the
        // cube.
        TestSupport::VehicleKit::setVelocity(*vehicle, forward * c.speed);
        // A cube turned alike, 0.05 into the bounding box's front face.
        const Ogre::Vector3 centre =
            vehicle->getPosition() + forward * (1.6f + 0.25f - 0.05f) + Ogre::Vector3(0.0f, 0.75f, 0.0f);
        StaticObject* object = boxAt(centre, Ogre::Vector3(0.25f, 0.25f, 0.25f));
        Ogre::Matrix4 transform;
        transform.makeTransform(centre, Ogre::Vector3::UNIT_SCALE, turn);
        // boxAt() placed the cube unturned, so the placement is set again with the vehicle's turn,
        // which makes the two faces parallel.
        object->setPlacement(transform, transform.inverse(), turn, centre);
        object->setSpecification(&fence);
        object->setDestructible(true);
        collide(vehicle, 1);
        if (c.flattened) {
            ASSERT_EQ(kit.interaction->destroyed.size(), 1u);
            EXPECT_EQ(kit.interaction->destroyed[0].object, object);
            EXPECT_NEAR(kit.interaction->destroyed[0].distance, 0.5f, 1e-3f);
            EXPECT_FLOAT_EQ(kit.interaction->destroyed[0].radius, 1.0f);
            // A flattened object does not stop the vehicle: no impact is recorded, so the point
            // keeps its initial zero.
            EXPECT_EQ(vehicle->getLastImpactPoint(), Ogre::Vector3::ZERO) << "no push";
        } else {
            EXPECT_TRUE(kit.interaction->destroyed.empty());
            // Below the limit the object stands firm and the vehicle takes the push, against its
            // direction of travel.
            EXPECT_LT((vehicle->getLastImpactEnd() - vehicle->getLastImpactPoint()).dotProduct(forward), 0.0f)
                << "pushed back";
        }
    }
}

TEST_F(CollisionStage, TwoSleepingVehiclesAreNeverTested) {
    Vehicle* first = vehicleAt(CENTRE);
    // At 1.0 apart, boxes 2.2 wide overlap by 1.2, so a tested pair would be pushed. That both
    // impact points stay zero shows the pair was skipped, and neither vehicle is woken by it.
    Vehicle* second = vehicleAt(CENTRE + Ogre::Vector3(1.0f, 0.0f, 0.0f));
    first->getParticleSystem()->setAtRest(true);
    second->getParticleSystem()->setAtRest(true);
    collide(first, 1);
    EXPECT_EQ(first->getLastImpactPoint(), Ogre::Vector3::ZERO);
    EXPECT_EQ(second->getLastImpactPoint(), Ogre::Vector3::ZERO);
    EXPECT_TRUE(first->isAtRest());
    EXPECT_TRUE(second->isAtRest());
}

}  // namespace
