#pragma once

class Game;
class TiXmlElement;

// Carries the game through the reading of call definitions.
class CallLoadContext {
public:
    void setGame(Game* game) { mGame = game; }
    Game* getGame() const { return mGame; }

private:
    Game* mGame = nullptr;
};

// One call element, following its file attribute. Until call definitions are
// read it adds none.
void loadCallElement(CallLoadContext* context, const TiXmlElement* element);
