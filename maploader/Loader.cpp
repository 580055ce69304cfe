/*
 * Passes loading text and a range-scaled fraction on to the game's application.
 */
#include "maploader/Loader.h"

#include "app/ApplicationMode.h"
#include "game/facets/LifecycleFacet.h"

void Loader::reportProgress(const std::string& text, float x) {
    reportLoadingProgress(mLifecycle ? mLifecycle->application() : nullptr, text, progressFraction(x));
}
