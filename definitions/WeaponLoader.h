#pragma once

#include <cstdint>
#include <string>

class BulletSpec;
class GameServices;
class TiXmlElement;
class WeaponSpec;

namespace Aural {
class ManagerInterface;
}

// Reads weapon elements and files into the game's weapon definitions. One
// loader serves one element of the map configuration and the files it
// reaches.
class WeaponLoader {
public:
    WeaponLoader() = default;
    ~WeaponLoader() = default;
    WeaponLoader(const WeaponLoader&) = delete;
    WeaponLoader& operator=(const WeaponLoader&) = delete;

    void setGame(GameServices* game) { mGame = game; }
    GameServices* getGame() const { return mGame; }
    // The definition the reading created, redefined or amended last; what
    // an element naming a single-weapon file amends.
    WeaponSpec* getLastTouched() const { return mLastTouched; }
    void setLastTouched(WeaponSpec* weapon) { mLastTouched = weapon; }

private:
    GameServices* mGame = nullptr;
    WeaponSpec* mLastTouched = nullptr;
};

// One weapon element, following its file attribute. A file not ending in
// ".xml" holds a weapon that the element's own content amends; a ".xml" file
// is a list and the element adds nothing.
void loadWeaponFile(WeaponLoader* loader, const TiXmlElement* element);
// A weapons list or a single weapon; anything else stops the program.
void loadWeaponsElement(WeaponLoader* loader, const std::string& path);
// One weapon element into the given definition, or, without one, into the
// definition of its key (reset to defaults, keeping its index) or a new one.
void loadWeaponSpecification(WeaponLoader* loader, const TiXmlElement* element, WeaponSpec* weapon);
// The bullet of weapons whose specification gives a kill probability: an
// impact-triggered hit. The caller owns it until it lists it.
BulletSpec* makeDefaultBulletSpec();
// Stance names to stance indexes; anything else is running (2).
int32_t readStanceName(const std::string& name);
// ricochet1.wav to ricochet4.wav under the key of the weapon's bullet sounds,
// unless the weapon has no bullet or the key has sounds already.
void addRicochetSounds(Aural::ManagerInterface* aural, WeaponSpec& weapon, int32_t key);
