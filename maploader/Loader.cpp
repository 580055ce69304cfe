#include "maploader/Loader.h"

#include "app/ApplicationMode.h"
#include "game/facets/GameServices.h"

void Loader::reportProgress(const std::string& text, float x) {
    reportLoadingProgress(mGame ? mGame->application() : nullptr, text, progressFraction(x));
}
