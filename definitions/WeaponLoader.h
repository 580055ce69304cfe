#pragma once

class Game;
class TiXmlElement;

// Reads weapon elements and files into the game's weapon definitions.
class WeaponLoader {
public:
    WeaponLoader() = default;
    ~WeaponLoader() = default;
    WeaponLoader(const WeaponLoader&) = delete;
    WeaponLoader& operator=(const WeaponLoader&) = delete;

    void setGame(Game* game) { mGame = game; }
    Game* getGame() const { return mGame; }

private:
    Game* mGame = nullptr;
};

// One weapon element, following its file attribute. Until weapon definitions
// are built it adds none.
void loadWeaponFile(WeaponLoader* loader, const TiXmlElement* element);
