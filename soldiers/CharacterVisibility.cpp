#include "soldiers/Character.h"

#include "app/headless/VisualHudInterface.h"
#include "app/headless/VisualObject.h"
#include "game/facets/PresentationFacet.h"
#include "items/Weapon.h"

// The visual object and the weapon items show nothing on the dedicated
// server; the flags are what the game and its clients read.

namespace {

// Only a visible soldier's non-empty text reaches the display.
void showSpeech(const Character* speaker, const std::string& text, int kind, float value) {
    PresentationFacet* presentation = speaker->getPresentation();
    if (!speaker->isVisible() || text.empty() || !presentation || !presentation->getHud())
        return;
    presentation->getHud()->showSpeech(speaker, text, kind, value);
}

}  // namespace

void Character::makeVisible() {
    if (visual) {
        visual->show();
        visual->update();
    }
    if (currentWeapon)
        currentWeapon->addToWorld();
    visible = true;
    passVisibility(visible);
    poseChanged = true;
    visibilityPending = true;
}

void Character::hideForSeat() {
    if (visual)
        visual->hide();
    if (currentWeapon)
        currentWeapon->removeFromWorld();
    setWaterState(0);
}

void Character::setShown(bool flag) {
    shown = flag;
    passVisibility(flag);
}

void Character::refreshShownState() {
    if (shown)
        passVisibility(visible);
}

void Character::passVisibility(bool flag) {
    if (visual)
        visual->setVisible(flag);
    if (primaryWeapon)
        primaryWeapon->setVisible(flag);
    if (secondaryWeapon)
        secondaryWeapon->setVisible(flag);
}

void Character::updateVisual(float dt) {
    if (!visual)
        return;
    visual->update(dt);
    if (poseChanged) {
        // The display re-seeds its pose from the skeleton.
        visual->update();
        poseChanged = false;
    }
    visibilityPending = true;
}

void Character::say(const std::string& text) {
    showSpeech(this, text, 0, 0.0f);
}

void Character::showChatBubble(const std::string& text, float value) {
    showSpeech(this, text, 1, value);
}
