#pragma once

class Game;
class TiXmlElement;
class WeaponSpec;

// Reads projectile elements and files into the game's bullet and grenade
// definitions.
class ProjectileLoader {
public:
    ProjectileLoader() = default;
    ~ProjectileLoader() = default;
    ProjectileLoader(const ProjectileLoader&) = delete;
    ProjectileLoader& operator=(const ProjectileLoader&) = delete;

    void setGame(Game* game) { mGame = game; }
    Game* getGame() const { return mGame; }

private:
    Game* mGame = nullptr;
};

// One projectile element, following its file attribute; with a weapon it
// fills that weapon's projectile. Until projectile definitions are built it
// adds none.
void loadProjectileFile(ProjectileLoader* loader, const TiXmlElement* element, WeaponSpec* weapon);
