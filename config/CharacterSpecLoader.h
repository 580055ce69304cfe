#pragma once

class CharacterSpec;
class GameServices;

// One loading of a character specification: the game whose files and
// animation set are used, and the specification being filled. The loader
// makes the specification on demand and never deletes it: whoever takes it
// with getSpec owns it.
class CharacterSpecLoader {
public:
    void setGame(GameServices* game) { mGame = game; }
    GameServices* getGame() const { return mGame; }
    void setSpec(CharacterSpec* spec) { mSpec = spec; }
    CharacterSpec* getSpec() const { return mSpec; }

private:
    GameServices* mGame = nullptr;
    CharacterSpec* mSpec = nullptr;
};
