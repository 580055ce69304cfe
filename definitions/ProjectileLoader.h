#pragma once

#include <string>

class BulletSpec;
class GameServices;
class GrenadeSpec;
class ImpactTrigger;
class ProjectileSpec;
class TiXmlElement;
class WeaponSpec;

// Reads projectile elements and files into the game's bullet and grenade
// definitions. One loader serves one top-level element and every file it
// reaches; without a weapon its current definitions are the records the
// element and the single-definition file it names share.
class ProjectileLoader {
public:
    ProjectileLoader() = default;
    ~ProjectileLoader() = default;
    ProjectileLoader(const ProjectileLoader&) = delete;
    ProjectileLoader& operator=(const ProjectileLoader&) = delete;

    void setGame(GameServices* game) { mGame = game; }
    GameServices* getGame() const { return mGame; }
    GrenadeSpec* getCurrentGrenade() const { return mGrenade; }
    void setCurrentGrenade(GrenadeSpec* grenade) { mGrenade = grenade; }
    BulletSpec* getCurrentBullet() const { return mBullet; }
    void setCurrentBullet(BulletSpec* bullet) { mBullet = bullet; }

private:
    GameServices* mGame = nullptr;
    GrenadeSpec* mGrenade = nullptr;
    BulletSpec* mBullet = nullptr;
};

// A trigger on the projectile's four colliders that accepts any faction.
ImpactTrigger* makeImpactTrigger(const ProjectileSpec& projectile);

// With a weapon, every reading below fills that weapon's bullet or grenade
// definition (creating it when the weapon has none); without one, the
// loader's current definition of the kind.

// One projectile element, following its file attribute. A file not ending
// in ".xml" holds one definition that the element's own content amends; a
// ".xml" file is a list and the element adds nothing.
void loadProjectileFile(ProjectileLoader* loader, const TiXmlElement* element, WeaponSpec* weapon);
// A projectiles list or a single projectile; anything else stops the program.
void loadProjectilesElement(ProjectileLoader* loader, const std::string& path, WeaponSpec* weapon);
// An inline definition by its class; an unknown class stops the program.
void loadProjectileByClass(ProjectileLoader* loader, const TiXmlElement* element, WeaponSpec* weapon);
void loadBulletProjectile(ProjectileLoader* loader, const TiXmlElement* element, WeaponSpec* weapon);
void loadGrenadeProjectile(ProjectileLoader* loader, const TiXmlElement* element, WeaponSpec* weapon);
// What bullets and grenades share: life, collision, result, trigger,
// rotation, fall, model, sounds, effects and trail.
void loadProjectileCommon(ProjectileLoader* loader, const TiXmlElement* element, ProjectileSpec& projectile,
                          bool isGrenade);
