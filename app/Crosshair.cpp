/*
 * Holds the members that need the complete Visual::Object type, to delete or update the visual.
 */
#include "app/Crosshair.h"

#include "app/headless/VisualObject.h"

Crosshair::Crosshair() = default;
Crosshair::~Crosshair() = default;

void Crosshair::setVisual(Visual::Object* object) { visual.reset(object); }

void Crosshair::updateVisual(float dt) {
    if (visual)
        visual->update(dt);
}
