#pragma once

class CharacterSpec;
class Game;

// One loading of a character specification: the game whose files and
// animation set are used, and the specification being filled. The loader
// makes the specification on demand and never deletes it: whoever takes it
// with getSpec owns it.
class CharacterSpecLoader {
public:
    void setGame(Game* game) { mGame = game; }
    Game* getGame() const { return mGame; }
    void setSpec(CharacterSpec* spec) { mSpec = spec; }
    CharacterSpec* getSpec() const { return mSpec; }

private:
    Game* mGame = nullptr;
    CharacterSpec* mSpec = nullptr;
};
