/*
 * Defines the members that need Visual::Object complete, since unique_ptr deletes through it.
 */
#include "soldiers/Crosshair.h"

#include "app/headless/VisualObject.h"

Crosshair::Crosshair() = default;
Crosshair::~Crosshair() = default;

void Crosshair::setVisualObject(Visual::Object* object) { mVisualObject.reset(object); }
