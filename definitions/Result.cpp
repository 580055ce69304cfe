/*
 * Forwards each kind of hit to the virtual apply, so a subclass that overrides apply alone acts on
 * whatever was met. The object, body part and shield index are dropped on the way; a result that
 * needs them must override the specific operation.
 */
#include "definitions/Result.h"

void Result::applyToStaticObject(const ResultContext& context, StaticObject*) {
    apply(context);
}

void Result::applyToTerrain(const ResultContext& context) {
    apply(context);
}

void Result::applyToCharacter(const ResultContext& context, Character*, int32_t) {
    apply(context);
}

void Result::applyToVehicle(const ResultContext& context, Vehicle*) {
    apply(context);
}

void Result::applyToCharacterShield(const ResultContext& context, Character*, int32_t) {
    apply(context);
}

void Result::applyToVehicleShield(const ResultContext& context, Vehicle*, int32_t) {
    apply(context);
}

void Result::apply(const ResultContext&) {}
