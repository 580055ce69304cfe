/*
 * Builds a small game world for tests, with factions, item specs and soldiers. The constructor
 * lays out the grid, lends the kit's own recorders, input and particle systems to the game, and
 * creates faction 0, to which new persons belong at first. Weapon, grenade and carry item specs
 * belong to the kit while the game lists plain pointers to them, so the destructor takes them out
 * of the game again. Soldiers can be made in stages: a bare body, one with a person, or one that
 * also stands in a world block.
 */
#include "tests/support/SoldierKit.h"

#include "config/ModelBlueprint.h"
#include "config/SoldierGroup.h"
#include "core/physics/Animation.h"
#include "core/physics/ParticleSystem.h"
#include "core/physics/Skeleton.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "factions/TeamInfo.h"
#include "items/Weapon.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"

namespace TestSupport {

namespace {

// Names, kinds and positions are parallel lists of ten: an index means the same bone in each, so
// they must keep the same order and length. Index 7, for instance, is "righthand", kind 2, at
// (-0.3, 0.9, 0.2).
SoldierModel makeSoldierModel() {
    SoldierModel model;
    model.boneNames = {"head",      "neck",     "rightshoulder", "leftshoulder", "rightelbow",
                       "leftelbow", "midspine", "righthand",     "pelvis",       "lefthand"};
    model.boneKinds = {2, 2, 2, 2, 2, 2, 1, 2, 0, 2};
    model.bonePositions = {{0.0f, 1.8f, 0.0f},  {0.0f, 1.6f, 0.0f},  {-0.2f, 1.5f, 0.0f}, {0.2f, 1.5f, 0.0f},
                           {-0.3f, 1.2f, 0.0f}, {0.3f, 1.2f, 0.0f},  {0.0f, 1.2f, 0.0f},  {-0.3f, 0.9f, 0.2f},
                           {0.0f, 0.9f, 0.0f},  {0.3f, 0.9f, 0.2f}};
    // The second pose is the first one moved by 0.1 along z, so the right hand goes from z 0.2 to
    // 0.3. Every bone moves alike, which makes poses between the two easy to work out.
    std::vector<Ogre::Vector3> stepped = model.bonePositions;
    for (Ogre::Vector3& position : stepped)
        position.z += 0.1f;
    Animation still;
    still.addKeyframe(0.0f, model.bonePositions);
    still.setLoop(true);
    still.setEnd(1.0f);
    // Unlike the others, this one sets neither an end nor a loop.
    Animation base;
    base.addKeyframe(0.0f, model.bonePositions);
    Animation run;
    run.addKeyframe(0.0f, model.bonePositions);
    run.addKeyframe(0.5f, stepped);
    run.setLoop(true);
    run.setEnd(0.5f);
    run.setSpeedRange(0.8f, 1.2f);
    Animation throwing;
    throwing.addKeyframe(0.0f, model.bonePositions);
    throwing.addKeyframe(1.0f, stepped);
    throwing.setEnd(1.0f);
    AnimationControl release;
    release.kind = 5;
    release.value = 1;
    release.key = "release";
    // Lies between the keyframes at 0 and 1, so the control is met on the way and not at either
    // end.
    throwing.addControl(0.4f, release);
    model.animations[0] = still;
    model.animations[1] = base;
    model.animations[2] = run;
    model.animations[3] = throwing;
    return model;
}

}  // namespace

const SoldierModel& getSoldierModel() {
    // Built once and kept until the program ends: soldiers are given the address of its
    // animations, so it must neither move nor change.
    static const SoldierModel model = makeSoldierModel();
    return model;
}

// Gives every id from 0 to 99 the same one-second animation with a single pose, so code that looks
// up any of them finds an entry. The table is returned by value, and a test may alter its own
// copy, for example with addAnimationEvent().
std::map<int32_t, Animation> makeFullAnimationTable() {
    std::map<int32_t, Animation> table;
    for (int32_t id = 0; id < 100; ++id) {
        Animation animation;
        animation.addKeyframe(0.0f, getSoldierModel().bonePositions);
        animation.setEnd(1.0f);
        table[id] = animation;
    }
    return table;
}

const std::map<int32_t, Animation>& getFullAnimationTable() {
    static const std::map<int32_t, Animation> table = makeFullAnimationTable();
    return table;
}

void addAnimationEvent(std::map<int32_t, Animation>& table, int32_t id, float time, int32_t kind, int32_t value) {
    AnimationControl control;
    control.kind = kind;
    control.value = value;
    // operator[] creates an empty animation when the id is not in the table yet, so the event is
    // added either way.
    table[id].addControl(time, control);
}

SoldierKit::SoldierKit(float flatWorldSize, Application* application)
    : game(application), interaction(new RecordingInteraction(&game)), bodies(new Verlet::ParticleSystem(1, 1.0f)),
      items(new Verlet::ParticleSystem(1, 1.0f)) {
    // A size above zero gives flat ground at height 0; zero or a negative size gives the ordinary
    // test grid.
    if (flatWorldSize > 0.0f)
        GameTestAccess::buildFlatGrid(game, flatWorldSize, 0.0f);
    else
        GameTestAccess::buildGrid(game);
    // The game receives bare addresses of things the kit owns. Each slot filled here has to be
    // emptied again in the destructor.
    GameTestAccess::hud(game) = &hud;
    GameTestAccess::auralManager(game) = &sounds;
    GameTestAccess::effectSystem(game) = &effects;
    GameTestAccess::inputHandler(game) = &input;
    GameTestAccess::interaction(game) = interaction.get();
    GameTestAccess::bodyParticles(game) = bodies.get();
    GameTestAccess::itemParticles(game) = items.get();
    spec = new CharacterSpec();
    spec->name = "test soldier";
    spec->ENCUMBRANCE = {10.0f, 20.0f};
    spec->SPEED_ENCUMBERED = {1.0f, 0.5f};
    spec->ACCURACY_ENCUMBERED = {1.0f, 0.8f};
    spec->animationBindings[1] = {1};
    spec->texts.add("Hey, wait up", "wait for me", 0);
    spec->texts.add("greeting", "hello there", 0);
    spec->texts.add("greeting", "hi", 1);
    // Only faction 0 gets this spec; addFaction() alone leaves the soldier group without one.
    addFaction(0)->getSoldierGroup(0)->setCharacterSpec(spec);
}

SoldierKit::~SoldierKit() {
    // Squads go with the game's uninit, which the kit does not run.
    for (auto& entry : GameTestAccess::teamInfos(game))
        delete entry.second;
    GameTestAccess::teamInfos(game).clear();
    // The soldiers go while the game, its persons and the particle systems still exist.
    soldiers.clear();
    // The list is asked for again each round because deletePerson() shortens it; going from the
    // back avoids holding an iterator into a changing list.
    while (!game.getRegistry().getPersons().empty())
        game.getRegistry().deletePerson(game.getRegistry().getPersons().back());
    // From here on the game must not be left with addresses of things that end with the kit.
    GameTestAccess::hud(game) = nullptr;
    GameTestAccess::auralManager(game) = nullptr;
    GameTestAccess::effectSystem(game) = nullptr;
    GameTestAccess::inputHandler(game) = nullptr;
    GameTestAccess::interaction(game) = nullptr;
    GameTestAccess::bodyParticles(game) = nullptr;
    GameTestAccess::itemParticles(game) = nullptr;
    // Clearing drops the pointers only; the specs themselves are freed with the kit's own lists.
    GameTestAccess::weaponSpecs(game).clear();
    GameTestAccess::grenadeSpecs(game).clear();
    GameTestAccess::carryItemSpecs(game).clear();
    GameTestAccess::squadConfigs(game).clear();
}

WeaponSpec* SoldierKit::addWeapon(const std::string& key, float encumbrance) {
    weapons.emplace_back(new WeaponSpec());
    // Stays valid when more weapons are added: a growing list moves the owning pointers, not the
    // specs they point to.
    WeaponSpec* weapon = weapons.back().get();
    weapon->key = key;
    weapon->encumbrance = encumbrance;
    // Taken before the spec is appended, so the index equals its place in the game's list: the
    // first weapon gets 0, the second 1.
    weapon->index = int32_t(GameTestAccess::weaponSpecs(game).size());
    GameTestAccess::weaponSpecs(game).push_back(weapon);
    return weapon;
}

GrenadeSpec* SoldierKit::addGrenade(const std::string& key, float encumbrance) {
    grenades.emplace_back(new GrenadeSpec());
    GrenadeSpec* grenade = grenades.back().get();
    grenade->key = key;
    grenade->encumbrance = encumbrance;
    // A grenade carries its index in its projectile part; it is again the place in the game's
    // list.
    grenade->projectile.index = int32_t(GameTestAccess::grenadeSpecs(game).size());
    GameTestAccess::grenadeSpecs(game).push_back(grenade);
    return grenade;
}

CarryItemSpec* SoldierKit::addCarryItem(const std::string& key, float encumbrance) {
    carryItems.emplace_back(new CarryItemSpec());
    CarryItemSpec* item = carryItems.back().get();
    item->key = key;
    item->encumbrance = encumbrance;
    item->index = int32_t(GameTestAccess::carryItemSpecs(game).size());
    GameTestAccess::carryItemSpecs(game).push_back(item);
    return item;
}

void SoldierKit::setSquadConfigCount(int32_t count) {
    // Replaces the whole list with null entries, so only its length is meaningful and no entry may
    // be followed. The count must not be negative, since the cast would turn it into a huge size.
    GameTestAccess::squadConfigs(game).assign(size_t(count), nullptr);
}

Faction* SoldierKit::addFaction(int32_t index) {
    // The game owns its factions.
    Faction* faction = new Faction();
    faction->setIndex(index);
    faction->addSoldierGroup(0, "default");
    game.getRegistry().addFaction(faction);
    return faction;
}

void SoldierKit::addSoldierModel(Faction* faction) {
    std::map<std::string, ModelBlueprint*>& models = GameTestAccess::models(game);
    // The blueprint is made on the first call and shared by later ones, while the model is added
    // to group 0 of the given faction each time.
    if (models.find("soldier") == models.end()) {
        // The game deletes its models.
        ModelBlueprint* blueprint = new ModelBlueprint();
        const SoldierModel& model = getSoldierModel();
        for (int32_t bone = 0; bone < SoldierModel::BONE_COUNT; ++bone)
            blueprint->skeleton->addBone(model.bonePositions[size_t(bone)], 1.0f, bone,
                                         model.boneNames[size_t(bone)], model.boneKinds[size_t(bone)]);
        // A copy of the table with 100 ids, not the four animations that makeUnboundSoldier()
        // uses.
        blueprint->animations = getFullAnimationTable();
        models["soldier"] = blueprint;
    }
    faction->getSoldierGroup(0)->addModel("soldier", makeEmptySlotIndexList(), -1.0f, -1.0f);
}

void SoldierKit::setPlayer(Character* soldier) {
    input.setControlled(soldier, soldier);
}

// Always starts in faction 0 and soldier group 0; placeSoldier() changes the faction afterwards.
Person* SoldierKit::makePerson(int32_t column, int32_t row) {
    Person* person = game.getRegistry().createPerson();
    person->setFactionId(0);
    person->setSoldierGroup(0);
    person->setWorldBlock(game.getBlockGrid().getBlock(column, row));
    return person;
}

Fighter* SoldierKit::makeUnboundSoldier() {
    soldiers.emplace_back(new Fighter());
    Fighter* soldier = soldiers.back().get();
    // The size is read after the soldier was added, so the first one is named "soldierEntity1".
    // The kit keeps ownership and the caller gets a plain pointer.
    soldier->init("soldierEntity" + std::to_string(soldiers.size()), &game, 0, 0);
    const SoldierModel& model = getSoldierModel();
    soldier->setAnimationTable(&model.animations);
    for (int32_t bone = 0; bone < SoldierModel::BONE_COUNT; ++bone)
        soldier->getSkeleton()->addBone(model.bonePositions[size_t(bone)], 1.0f, bone, model.boneNames[size_t(bone)],
                                        model.boneKinds[size_t(bone)]);
    // Comes after all bones have been added to the skeleton; keep this order.
    soldier->createBody();
    return soldier;
}

Fighter* SoldierKit::makeSoldier(Person* person) {
    Fighter* soldier = makeUnboundSoldier();
    // Without a person given, a new one is created in the registry, so the soldier does not stay
    // unbound.
    soldier->setPerson(person ? person : makePerson());
    return soldier;
}

Weapon* SoldierKit::makeWeapon(WeaponSpec* spec) {
    // Not kept in any list of the kit, so the kit's destructor does not delete it. The spec is set
    // before setup, and the weapon enters the world last.
    Weapon* weapon = new Weapon(game.getRegistry().getIds().weapons);
    weapon->setSpec(spec);
    weapon->setup("weapon", &game);
    weapon->addToWorld();
    return weapon;
}

void SoldierKit::listCharacter(Character* character, const Ogre::Vector3& position, WorldBlock* block) {
    // A block that is given is used as it is, even when the position lies in another one; this
    // lets a test choose the block itself.
    if (!block)
        block = game.getBlockGrid().getBlockAt(position);
    character->setPosition(position);
    block->addCharacter(character);
    GameTestAccess::characters(game).push_back(character);
}

Fighter* SoldierKit::placeSoldier(const Ogre::Vector3& position, int32_t faction, WorldBlock* block) {
    // Resolved here and not left to listCharacter(), because the person needs the block's column
    // and row first. Person and soldier thus end up in the same block.
    if (!block)
        block = game.getBlockGrid().getBlockAt(position);
    int32_t column = 0;
    int32_t row = 0;
    block->getGridIndex(column, row);
    Person* person = makePerson(column, row);
    person->setFactionId(faction);
    Fighter* soldier = makeSoldier(person);
    listCharacter(soldier, position, block);
    return soldier;
}

// Undoes the listing without deleting anything: characters first leave their vehicles, then the
// game's lists and the blocks' static content are cleared. Soldiers made by the kit stay alive in
// its own list.
void SoldierKit::releaseListed() {
    for (Character* character : game.getRegistry().getCharacters())
        if (character->getVehicle())
            character->setVehicle(nullptr, -1);
    GameTestAccess::characters(game).clear();
    GameTestAccess::vehicles(game).clear();
    for (WorldBlock* block : game.getBlockGrid().getWorldBlocks())
        block->clearStaticContent();
}

}  // namespace TestSupport
