#pragma once

#include "config/ContentFiles.h"

#include <string>

class CallSpec;
class GameServices;
class TiXmlElement;

// Carries the game through the reading of call definitions: one context
// serves one element of the map configuration and the files it reaches.
class CallLoadContext {
public:
    void setGame(GameServices* game) { mGame = game; }
    GameServices* getGame() const { return mGame; }
    // The call the reading created or amended last; what an element naming
    // a file amends.
    LastTouchedRecord<CallSpec>& getLastTouched() { return mLastTouched; }

private:
    GameServices* mGame = nullptr;
    LastTouchedRecord<CallSpec> mLastTouched;
};

// One call element. With a file attribute the file's calls are read and the
// element amends the last call that file created or amended; without one the
// element is a new call at the end of the game's list.
void loadCallElement(CallLoadContext* context, const TiXmlElement* element);
// A calls list or a single call; anything else (a missing file too) logs
// "CHECK: calls or call element not found" and stops the program.
void loadCallsFile(CallLoadContext* context, const std::string& path);
// The element's attributes, tags and rounds into the call; absent attributes
// keep what the call had.
void readCallAttributes(CallLoadContext* context, const TiXmlElement* element, CallSpec& call);
// One round element appended to the call's rounds.
void loadCallRound(CallLoadContext* context, const TiXmlElement* element, CallSpec& call);
