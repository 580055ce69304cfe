#pragma once

class Game;
class TiXmlElement;

// Carries the game through the reading of carry item definitions.
class CarryItemLoadContext {
public:
    void setGame(Game* game) { mGame = game; }
    Game* getGame() const { return mGame; }

private:
    Game* mGame = nullptr;
};

// One carry_item element, following its file attribute. Until carry item
// definitions are read it adds none.
void loadCarryItemElement(CarryItemLoadContext* context, const TiXmlElement* element);
