#include "maploader/Loader.h"

#include "game/Game.h"

void Loader::reportProgress(const std::string& text, float x) {
    reportLoadingProgress(mGame, text, progressFraction(x));
}
