/*
 * Puts grenades through fuses, contacts, pickups, remote detonation and writing, and checks what
 * each of these sets off. A fixture test defines a grenade kind whose result only counts its
 * calls, makes grenades of it in the kit's game, then steps time or calls a contact method
 * directly. What went off is read back from the kind's counting result, and what a soldier picked
 * up from the recording interaction the fixture puts into the game. The written form is checked
 * twice, by a round trip with altered bytes and against bytes put together by hand. The last test
 * needs no fixture and covers a free orientation function.
 */
#include "items/Grenade.h"

#include "core/BinaryStream.h"
#include "core/TextException.h"
#include "core/physics/ParticleSystem.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/Trigger.h"
#include "definitions/VehicleSpec.h"
#include "game/Game.h"
#include "items/RotationBetween.h"
#include "items/Vehicle.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/Bytes.h"
#include "tests/support/Fuzz.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/Steps.h"
#include "tests/support/VectorExpect.h"
#include "tests/support/VehicleKit.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using TestSupport::expectNear;
using TestSupport::LogCapture;
using TestSupport::SoldierKit;
using TestSupport::VehicleKit;

namespace {

using TestSupport::STEP;

// Counts its results by occasion.
class CountingResult : public Result {
public:
    // Each occasion leaves a word of its own and the tests compare whole lists, so a wrong
    // occasion and an unwanted second call both show.
    void apply(const ResultContext& context) override { note("apply", context); }
    void applyToTerrain(const ResultContext& context) override { note("terrain", context); }
    void applyToCharacter(const ResultContext& context, Character*, int32_t) override { note("character", context); }
    void applyToVehicle(const ResultContext& context, Vehicle*) override { note("vehicle", context); }

    void note(const std::string& what, const ResultContext& context) {
        calls.push_back(what);
        contexts.push_back(context);
    }
    // note appends to both lists, so contexts[i] belongs to calls[i]; the tests assert the calls
    // before they read contexts[0].
    std::vector<std::string> calls;
    std::vector<ResultContext> contexts;
};

// Records the pickups a soldier's touch asks for.
class PickupHands : public TestSupport::RecordingInteraction {
public:
    explicit PickupHands(Game* game) : RecordingInteraction(game) {}
    // Equips nothing and keeps the call as text: "equipItem 0 -1" stands for slot 0, sync id -1
    // and replaying false.
    void equipItem(Character*, const PickupId& item, int32_t slot, int32_t syncId, bool replaying) override {
        calls.push_back("equipItem " + std::to_string(slot) + " " + std::to_string(syncId) +
                        (replaying ? " replaying" : ""));
        items.push_back(item);
    }
    std::vector<PickupId> items;
};

// The free item part of a written form, field by field from the item's
// state: in world, then (only in the world) position and previous position,
// lifetime, timed, spin, the reserved-for name and the reservation timer.
std::string freeItemForm(const FreeItem& item) {
    // Put together from the getters and not through write, so that the tests do not compare the
    // writer with itself.
    std::string out;
    TestSupport::appendByte(out, item.isInWorld() ? 1 : 0);
    if (item.isInWorld()) {
        TestSupport::appendVector3(out, item.getParticle()->position());
        TestSupport::appendVector3(out, item.getParticle()->oldPosition());
    }
    TestSupport::appendFloat(out, item.getLifetime());
    TestSupport::appendByte(out, item.isTimed() ? 1 : 0);
    TestSupport::appendQuaternion(out, item.getSpin());
    TestSupport::appendString(out, item.getReservedFor());
    TestSupport::appendFloat(out, item.getReservationTimer());
    return out;
}

// Grenade definitions of each trigger and grenades of the game's item
// particle system over flat ground at height 0.
struct GrenadeWorld : ::testing::Test {
    GrenadeWorld() : hands(&kit.game) { GameTestAccess::interaction(kit.game) = &hands; }
    // The body runs before the members are destroyed, so grenades and vehicles go while the game
    // and hands still exist. The game must also get the kit's interaction back here, because hands
    // is destroyed before kit and the game would be left pointing at it.
    ~GrenadeWorld() override {
        grenades.clear();
        vehicles.vehicles.clear();
        GameTestAccess::interaction(kit.game) = kit.interaction.get();
    }

    // A definition with the trigger and a counting result; the impact
    // trigger takes terrain, characters of any faction and vehicles.
    GrenadeSpec* define(int32_t triggerKind, float timeToLive = 3.0f, int32_t collision = 0) {
        // Two definitions with the same trigger get the same file name, so a test that needs two
        // kinds tells them apart by their index.
        GrenadeSpec* spec = kit.addGrenade("grenade" + std::to_string(triggerKind) + ".projectile");
        ProjectileSpec& projectile = spec->projectile;
        projectile.triggerKind = triggerKind;
        projectile.time_to_live = timeToLive;
        projectile.collision = collision;
        // The trigger object is chosen by the same number that goes into triggerKind, so the two
        // agree; a value other than time or remote gets the impact trigger.
        if (triggerKind == ProjectileSpec::TRIGGER_TIME) {
            projectile.setTrigger(new TimeTrigger());
        } else if (triggerKind == ProjectileSpec::TRIGGER_REMOTE) {
            projectile.setTrigger(new CharacterInputTrigger());
        } else {
            ImpactTrigger* impact = new ImpactTrigger();
            impact->terrainCollider = impact->characterCollider = impact->vehicleCollider = true;
            projectile.setTrigger(impact);
        }
        results.push_back(new CountingResult());
        projectile.setResult(results.back());
        return spec;
    }
    // As the game makes one: in the world, armed as asked, still at the
    // position.
    Grenade& make(GrenadeSpec* spec, bool armed = true, const Ogre::Vector3& at = Ogre::Vector3(20.0f, 5.0f, 20.0f)) {
        // Held by pointer, so the references that make returns stay valid when a later make lets
        // the vector grow; several tests keep an older grenade in use beside a new one.
        grenades.emplace_back(new Grenade());
        Grenade& grenade = *grenades.back();
        // The definition comes first because applySpecPhysics below works from it.
        grenade.setSpec(spec);
        grenade.setup("grenade", &kit.game);
        // Entering the world lets go of the thrower, so a test has to call setThrower after make,
        // not before.
        grenade.addToWorld();
        grenade.setDropped(true);
        grenade.applySpecPhysics();
        grenade.setArmed(armed);
        grenade.setPosition(at);
        return grenade;
    }
    // The cast holds because define gives each definition a CountingResult. The count belongs to
    // the definition: grenades made from one definition share it, and an empty list speaks for all
    // of them.
    static CountingResult& resultOf(const Grenade& grenade) {
        return *static_cast<CountingResult*>(grenade.getSpec()->projectile.getResult());
    }
    // The particles move, then the grenade updates.
    void frame(Grenade& grenade) {
        // In this order the grenade sees where its particle has got to in the same step. Tests
        // that call only update on the grenade leave the particles where they are.
        kit.game.getItemParticleSystem()->update(STEP);
        grenade.update(STEP);
    }
    // A soldier who carries the kind in his grenade slot with room.
    Fighter* carrier(const GrenadeSpec* kind) {
        Fighter* soldier = kit.makeSoldier();
        ItemSlot slot;
        slot.setIndex(kind->getIndex());
        soldier->getPerson()->setGrenadeSlot(slot);
        return soldier;
    }

    // Declared first and so destroyed last: the members below it refer to its game.
    SoldierKit kit{1024.0f};
    PickupHands hands;
    VehicleKit vehicles;
    std::vector<CountingResult*> results;
    std::vector<std::unique_ptr<Grenade>> grenades;
};

TEST_F(GrenadeWorld, FusesAndLifetimes) {
    // The fuse of 0.105 s outlasts six steps and runs out in the seventh, which fits a step of at
    // least 0.015 s and less than 0.0175 s. A change of STEP moves this count.
    Grenade& fused = make(define(ProjectileSpec::TRIGGER_TIME, 0.105f));
    for (int update = 1; update <= 6; ++update) {
        frame(fused);
        EXPECT_TRUE(resultOf(fused).calls.empty()) << update;
        EXPECT_FALSE(fused.isExpired()) << update;
    }
    frame(fused);
    EXPECT_EQ(resultOf(fused).calls, std::vector<std::string>{"apply"});
    EXPECT_TRUE(fused.isExpired());
    frame(fused);
    EXPECT_EQ(resultOf(fused).calls.size(), 1u) << "an expired grenade acts no more";

    struct Case {
        const char* what;
        int32_t trigger;
        bool armed;
        float seconds;
        bool expired;
    };
    // Armed impact and remote grenades wait without limit of time here, while unarmed ones expire
    // between 44.9 and 45.1 s. The unarmed time fuse has a time to live of 3 s, yet it too ends
    // without a result.
    const Case cases[] = {
        {"armed impact, long after", ProjectileSpec::TRIGGER_IMPACT, true, 120.0f, false},
        {"armed remote, long after", ProjectileSpec::TRIGGER_REMOTE, true, 120.0f, false},
        {"unarmed, before the time in the open", ProjectileSpec::TRIGGER_IMPACT, false, 44.9f, false},
        {"unarmed, after it", ProjectileSpec::TRIGGER_IMPACT, false, 45.1f, true},
        {"unarmed time fuse, after it", ProjectileSpec::TRIGGER_TIME, false, 45.1f, true},
    };
    for (const Case& c : cases) {
        Grenade& grenade = make(define(c.trigger), c.armed);
        // Rounded, not cut off: 44.9 / 0.1 may come out just under 449 in floating point, and a
        // lost update would blur which side of the limit is tested.
        const int updates = int(std::lround(c.seconds / 0.1f));
        for (int i = 0; i < updates; ++i)
            grenade.update(0.1f);
        EXPECT_EQ(grenade.isExpired(), c.expired) << c.what;
        EXPECT_TRUE(resultOf(grenade).calls.empty()) << c.what;
    }
}

TEST_F(GrenadeWorld, ContextNamesTheThrowerAndTheLaunch) {
    Person* thrower = kit.makePerson();
    // Set before the grenade learns of its thrower, so the context shows faction 1 whether the
    // grenade copies it then or looks it up later.
    thrower->setFactionId(1);
    Grenade& grenade = make(define(ProjectileSpec::TRIGGER_IMPACT));
    grenade.setThrower(thrower);
    grenade.setSourceWeaponIndex(4);
    // Half a unit long, so the expected direction (0, -1, 0) shows that the context carries the
    // normalised velocity and not the velocity itself.
    grenade.setVelocity(Ogre::Vector3(0.0f, -0.5f, 0.0f));
    grenade.onTerrainImpact(0.5f);
    CountingResult& result = resultOf(grenade);
    ASSERT_EQ(result.calls, std::vector<std::string>{"terrain"});
    const ResultContext& context = result.contexts[0];
    EXPECT_EQ(context.game, &kit.game);
    EXPECT_EQ(context.person, thrower);
    EXPECT_EQ(context.factionId, 1);
    EXPECT_EQ(context.weaponIndex, 4);
    expectNear(context.direction, Ogre::Vector3(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(context.normal, Ogre::Vector3::UNIT_Y);
    EXPECT_TRUE(grenade.isExpired());
    grenade.onCharacterContact(kit.makeSoldier(), Ogre::Vector3::ZERO, 0.0f);
    EXPECT_EQ(result.calls.size(), 1u) << "gone off once, it does not go off again in the same pass";

    // Water counts as terrain.
    Grenade& swimmer = make(define(ProjectileSpec::TRIGGER_IMPACT));
    // No update or contact follows: entering the water must set the grenade off within this very
    // call.
    swimmer.setInWater(true);
    EXPECT_EQ(resultOf(swimmer).calls, std::vector<std::string>{"terrain"});
    EXPECT_TRUE(swimmer.isExpired());
}

TEST_F(GrenadeWorld, HandlesThrowerAndGrace) {
    Grenade& grenade = make(define(ProjectileSpec::TRIGGER_TIME));
    ZKT::Handle<Grenade> handle = grenade.acquireHandle();
    EXPECT_EQ(handle.get(), &grenade);
    Person* thrower = kit.makePerson();
    grenade.setThrower(thrower);
    // The handle made for this check lives only to the end of the statement, so it does not add to
    // later counts; once the grenade lets go, the same check gives 2.
    EXPECT_EQ(thrower->acquireHandle().getCount(), 3) << "the person's own count, the grenade's and this one";
    grenade.removeFromWorld();
    // Leaving the world empties handles given out earlier although the grenade object lives on, so
    // a holder must test its handle before each use.
    EXPECT_TRUE(handle.isEmpty());
    EXPECT_TRUE(grenade.acquireHandle().isEmpty());
    grenade.addToWorld();
    EXPECT_EQ(grenade.acquireHandle().get(), &grenade);
    EXPECT_EQ(grenade.getThrower(), nullptr) << "entering the world lets go of the thrower";
    EXPECT_EQ(thrower->acquireHandle().getCount(), 2);

    LogCapture capture;
    // The grenade is already in the world from the call above. A second entry is refused with an
    // exception and a log line, which the capture has to be in place to catch.
    EXPECT_THROW(grenade.addToWorld(), TextException);
    EXPECT_TRUE(capture.containsText("CHECK: adding grenade to world, old still exists, "));

    // During the throw grace the collision pass lets it through soldiers.
    Grenade& thrown = make(define(ProjectileSpec::TRIGGER_TIME));
    thrown.startThrowGrace();
    // Seventeen steps are still within the grace and nineteen are past it. The eighteenth is not
    // checked, so the test does not hang on rounding at the very end.
    for (int i = 0; i < 17; ++i)
        thrown.update(STEP);
    EXPECT_FALSE(thrown.isThrowGraceOver());
    thrown.update(STEP);
    thrown.update(STEP);
    EXPECT_TRUE(thrown.isThrowGraceOver());
}

TEST_F(GrenadeWorld, StickyGrenadesStickToWallsAndRideVehicles) {
    // The collision value 1 makes the kind sticky, and the fuse of 60 s keeps it from going off
    // during the steps below.
    GrenadeSpec* sticky = define(ProjectileSpec::TRIGGER_TIME, 60.0f, 1);
    Grenade& grenade = make(sticky);
    grenade.startThrowGrace();
    const Ogre::Vector3 wall(1.0f, 0.0f, 0.0f);
    const Ogre::Vector3 point(20.0f, 3.0f, 20.0f);
    float impact = 0.3f;
    grenade.groundContact(point, wall, true, impact);
    ASSERT_TRUE(grenade.isStuck());
    // Thirty steps outlast the throw grace and give gravity time to show: a stuck grenade must
    // stay 0.02 off the wall, at (20.02, 3, 20), with its own up axis along the wall's normal.
    for (int i = 0; i < 30; ++i)
        frame(grenade);
    expectNear(grenade.getPosition(), point + wall * 0.02f);
    expectNear(grenade.getOrientation() * Ogre::Vector3::UNIT_Y, wall);
    ASSERT_TRUE(grenade.isThrowGraceOver());
    // A contact somewhere else, after the grace, must neither move a stuck grenade nor change the
    // impact value passed in.
    grenade.groundContact(Ogre::Vector3(0.0f, 1.0f, 0.0f), Ogre::Vector3::UNIT_Y, true, impact);
    expectNear(grenade.getPosition(), point + wall * 0.02f);
    EXPECT_FLOAT_EQ(impact, 0.3f);

    // On a vehicle it keeps its place on the body as the body moves.
    VehicleSpec& spec = vehicles.define();
    const Ogre::Vector3 at(100.0f, 10.0f, 100.0f);
    if (WorldBlock* block = kit.game.getBlockGrid().getBlockAt(at))
        GameTestAccess::activateBlock(*block);
    Vehicle& vehicle = vehicles.spawn(&kit.game, spec, at);
    Grenade& rider = make(sticky);
    rider.startThrowGrace();
    const Ogre::Vector3 side = vehicle.getPosition() + Ogre::Vector3(1.0f, 0.2f, 0.0f);
    // The ground contact comes first and makes the grenade stick at the point on the side; the
    // vehicle contact then ties that place to the body.
    rider.groundContact(side, Ogre::Vector3::UNIT_X, true, impact);
    rider.onVehicleContact(&vehicle);
    ASSERT_EQ(rider.getAttachment().vehicle, &vehicle);
    // Taken in world axes but turned by the vehicle's orientation below, which is right only while
    // the vehicle still has the unrotated orientation it was spawned with.
    const Ogre::Vector3 offset = rider.getPosition() - vehicle.getPosition();
    vehicle.moveTo(Ogre::Vector3(140.0f, 10.0f, 100.0f));
    // Only the grenade is updated, so its new place, 40 units further along x, comes from the
    // attachment and not from particle movement.
    rider.update(STEP);
    expectNear(rider.getPosition(), vehicle.getPosition() + vehicle.getOrientation() * offset, 1e-3f);
    // An inactive vehicle carries nothing: the next update must let go of the grenade, and the
    // frames after it must let it fall.
    vehicle.setActive(false);
    rider.update(STEP);
    EXPECT_FALSE(rider.isStuck());
    const float height = rider.getPosition().y;
    for (int i = 0; i < 10; ++i)
        frame(rider);
    EXPECT_LT(rider.getPosition().y, height) << "it falls off";
    // Both grenades share this definition, so the empty list also shows that the first one never
    // went off.
    EXPECT_TRUE(resultOf(rider).calls.empty());
}

TEST_F(GrenadeWorld, SoldiersPickUpLooseGrenadesOfTheirKind) {
    // Same trigger and same name, but two definitions, so only the index can tell the soldier that
    // the other kind does not fit his slot.
    GrenadeSpec* kind = define(ProjectileSpec::TRIGGER_TIME);
    GrenadeSpec* other = define(ProjectileSpec::TRIGGER_TIME);
    const Ogre::Vector3 push(0.05f, 0.0f, 0.0f);

    Grenade& loose = make(kind, false);
    loose.onCharacterContact(carrier(kind), push, 0.0f);
    EXPECT_EQ(hands.calls, std::vector<std::string>{"equipItem 0 -1"});
    ASSERT_EQ(hands.items.size(), 1u);
    EXPECT_EQ(hands.items[0].getItemIndex(), kind->getIndex());

    struct Case {
        const char* what;
        bool armed;
        const GrenadeSpec* carried;
        float speed;
    };
    // Each case breaks one condition of the pickup that succeeded above: matching kind, low speed,
    // unarmed. The contact then pushes the grenade along instead.
    const Case pushed[] = {
        {"another kind in the slot", false, other, 0.0f},
        {"rolling too fast", false, kind, 0.05f},
        {"armed", true, kind, 0.0f},
    };
    for (const Case& c : pushed) {
        hands.calls.clear();
        Grenade& grenade = make(kind, c.armed);
        const Ogre::Vector3 before = grenade.getPosition();
        grenade.onCharacterContact(carrier(c.carried), push, c.speed);
        EXPECT_TRUE(hands.calls.empty()) << c.what;
        // The push is along x, so after one frame a larger x shows that the contact moved the
        // grenade.
        frame(grenade);
        EXPECT_GT(grenade.getPosition().x, before.x) << c.what;
    }
}

TEST_F(GrenadeWorld, RemoteChargesOfDeadThrowersGoQuietly) {
    GrenadeSpec* remote = define(ProjectileSpec::TRIGGER_REMOTE);
    for (const bool slave : {false, true}) {
        // In slave mode the charge must outlive its dead thrower; otherwise it expires at the next
        // update. In neither mode does the result run.
        GameTestAccess::slaveMode(kit.game) = slave;
        Person* thrower = kit.makePerson();
        Grenade& charge = make(remote);
        charge.setThrower(thrower);
        charge.update(STEP);
        EXPECT_FALSE(charge.isExpired());
        thrower->setDead(true);
        charge.update(STEP);
        EXPECT_EQ(charge.isExpired(), !slave) << slave;
        EXPECT_TRUE(resultOf(charge).calls.empty());
    }
    // Set back so that the detonation below runs in the ordinary mode.
    GameTestAccess::slaveMode(kit.game) = false;

    // The thrower's detonation: only an armed charge goes off, once.
    Grenade& charge = make(remote);
    charge.disarm();
    charge.detonateRemotely();
    EXPECT_TRUE(resultOf(charge).calls.empty());
    charge.setArmed(true);
    // Called twice on purpose: the first call expires the charge, so the second must add no
    // further "apply".
    charge.detonateRemotely();
    charge.detonateRemotely();
    ASSERT_EQ(resultOf(charge).calls, std::vector<std::string>{"apply"});
    EXPECT_EQ(resultOf(charge).contexts[0].timeLeft, -1.0f);
    EXPECT_TRUE(charge.isExpired());
}

TEST_F(GrenadeWorld, StreamFormAndFuzzedForms) {
    // Six persons, so that the thrower's id is 5 and cannot be mistaken for a default of 0 or for
    // his faction, 1.
    std::vector<Person*> persons;
    for (int i = 0; i < 6; ++i)
        persons.push_back(kit.makePerson());
    ASSERT_EQ(persons[5]->getId(), 5);
    persons[5]->setFactionId(1);
    GrenadeSpec* sticky = define(ProjectileSpec::TRIGGER_TIME, 3.0f, 1);

    Grenade& source = make(sticky);
    source.setThrower(persons[5]);
    source.startThrowGrace();
    float impact = 0.0f;
    source.groundContact(Ogre::Vector3(20.0f, 3.0f, 20.0f), Ogre::Vector3::UNIT_Y, true, impact);
    std::ostringstream out;
    source.write(out);
    std::string bytes = out.str();
    // The faction byte ends the form.
    ASSERT_EQ(bytes.back(), '\x01');
    // Now the form says faction 2 while the person it names has faction 1, which shows which of
    // the two the reader believes.
    bytes.back() = '\x02';

    // Made unarmed, loose and without a thrower, so that what is checked below has to come from
    // the bytes.
    Grenade& copy = make(sticky, false);
    std::istringstream in(bytes);
    copy.read(in);
    EXPECT_EQ(copy.getThrower(), persons[5]);
    EXPECT_EQ(copy.getThrowerFaction(), 2) << "the faction byte wins over the person's faction";
    EXPECT_TRUE(copy.isArmed());
    EXPECT_TRUE(copy.isStuck());
    EXPECT_EQ(copy.getId(), source.getId());
    // No update ran between startThrowGrace and write, so the full time was written.
    EXPECT_FLOAT_EQ(copy.getThrowGraceTimer(), Grenade::THROW_GRACE_TIME);
    expectNear(copy.getPosition(), source.getPosition());
    // A stuck copy must not keep the pull that applySpecPhysics may have given it, or the next
    // particle step would move it off its place.
    EXPECT_EQ(copy.getParticle()->acceleration(), Ogre::Vector3::ZERO);

    // Fuzzed forms never put a value that is not finite into the grenade.
    Grenade& target = make(sticky);
    LogCapture capture;
    // One grenade reads all the inputs, so whatever one form leaves behind is still there for the
    // next. A failed ASSERT returns from the lambda only, not from the test.
    TestSupport::fuzzBytes({bytes}, 0x6E4ADE, 2000, [&](const std::string& input) {
        std::istringstream fuzzed(input);
        target.read(fuzzed);
        const Ogre::Vector3 position = target.getPosition();
        ASSERT_TRUE(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z));
        const GrenadeAttachment& attachment = target.getAttachment();
        ASSERT_TRUE(std::isfinite(attachment.offset.x) && std::isfinite(attachment.offset.y) &&
                    std::isfinite(attachment.offset.z) && std::isfinite(attachment.relativeOrientation.w));
        ASSERT_TRUE(std::isfinite(target.getThrowGraceTimer()));
    });
}

// The written form, byte by byte in the order of its fields, so that two
// fields swapped in writer and reader alike still show.
TEST_F(GrenadeWorld, WrittenFormFollowsItsFieldOrder) {
    std::vector<Person*> persons;
    for (int i = 0; i < 4; ++i)
        persons.push_back(kit.makePerson());
    // Thrower id 3 and faction 2 differ, so mixing up the two fields would show in the bytes.
    ASSERT_EQ(persons[3]->getId(), 3);
    persons[3]->setFactionId(2);

    // Stuck to a vehicle, with a thrower and a reservation.
    VehicleSpec& spec = vehicles.define();
    const Ogre::Vector3 at(100.0f, 10.0f, 100.0f);
    if (WorldBlock* block = kit.game.getBlockGrid().getBlockAt(at))
        GameTestAccess::activateBlock(*block);
    Vehicle& vehicle = vehicles.spawn(&kit.game, spec, at);
    Grenade& rider = make(define(ProjectileSpec::TRIGGER_TIME, 60.0f, 1));
    // Too large for 16 bits, so an id cut short on writing would show.
    rider.setId(70000);
    rider.setThrower(persons[3]);
    rider.setReservedFor("alpha");
    rider.randomizeSpin();
    rider.startThrowGrace();
    float impact = 0.0f;
    // The three parts of the offset from the vehicle differ, so swapped axes would change the
    // bytes.
    rider.groundContact(vehicle.getPosition() + Ogre::Vector3(1.0f, 0.2f, 0.3f), Ogre::Vector3::UNIT_X, true, impact);
    rider.onVehicleContact(&vehicle);
    const GrenadeAttachment& attachment = rider.getAttachment();
    ASSERT_EQ(attachment.vehicle, &vehicle);
    ASSERT_NE(attachment.offset, Ogre::Vector3::ZERO);

    std::string expected = freeItemForm(rider);
    // Still the full time, because the grenade was never updated after startThrowGrace.
    TestSupport::appendFloat(expected, Grenade::THROW_GRACE_TIME);
    TestSupport::appendInt32(expected, 70000);
    TestSupport::appendInt32(expected, 3);
    // Both flags are 1 here, so a swap of the two would go unseen; the loose grenade below, with 1
    // and then 0, settles their order.
    TestSupport::appendByte(expected, 1);
    TestSupport::appendByte(expected, 1);
    TestSupport::appendInt32(expected, vehicle.getId());
    TestSupport::appendVector3(expected, attachment.offset);
    TestSupport::appendQuaternion(expected, attachment.relativeOrientation);
    TestSupport::appendByte(expected, 2);
    std::ostringstream stuck;
    rider.write(stuck);
    EXPECT_EQ(stuck.str(), expected);

    // Loose, out of the world, without a thrower: no attachment, faction
    // -1 as 0xFF.
    Grenade& loose = make(define(ProjectileSpec::TRIGGER_IMPACT));
    loose.setId(5);
    loose.removeFromWorld();
    expected = freeItemForm(loose);
    // World flag 1, lifetime 4, timed flag 1, spin 16, empty name 4 and reservation timer 4 make
    // 30 bytes. The two positions are left out because the item is not in the world.
    ASSERT_EQ(expected.size(), 1u + 4u + 1u + 16u + 4u + 4u);
    TestSupport::appendFloat(expected, 0.0f);
    TestSupport::appendInt32(expected, 5);
    // -1 stands for no thrower in the id field.
    TestSupport::appendInt32(expected, -1);
    TestSupport::appendByte(expected, 1);
    // With this flag at 0 no vehicle id, offset or orientation follows, and the faction byte comes
    // next.
    TestSupport::appendByte(expected, 0);
    TestSupport::appendByte(expected, 0xFF);
    std::ostringstream written;
    loose.write(written);
    EXPECT_EQ(written.str(), expected);
}

TEST(OrientationAlongVelocity, TurnsTheNegativeXAxisOntoFastFlight) {
    // Deliberately not the identity, so returning the kept orientation differs from returning a
    // default one.
    const Ogre::Quaternion kept(Ogre::Radian(0.5f), Ogre::Vector3::UNIT_Y);
    struct Case {
        Ogre::Vector3 velocity;
        bool turned;
    };
    // Speeds of 0.5 and about 0.42 turn the item, while 0.02 and 0 leave it alone. Flight along +x
    // is the awkward case: it is exactly opposite to the axis being turned, so the direction alone
    // gives no rotation axis.
    const Case cases[] = {
        {Ogre::Vector3(0.0f, 0.0f, 0.5f), true},
        {Ogre::Vector3(0.3f, -0.3f, 0.0f), true},
        {Ogre::Vector3(0.5f, 0.0f, 0.0f), true},
        {Ogre::Vector3(0.0f, 0.0f, 0.02f), false},
        {Ogre::Vector3::ZERO, false},
    };
    for (const Case& c : cases) {
        const Ogre::Quaternion result = orientationAlongVelocity(c.velocity, kept);
        if (c.turned)
            expectNear(result * Ogre::Vector3::NEGATIVE_UNIT_X, c.velocity.normalisedCopy());
        else
            EXPECT_EQ(result, kept);
    }
}

}  // namespace
