#pragma once

namespace Visual {
class Object;
}

// The local player's aiming aid and mouse settings.
class Crosshair {
public:
    bool aimHelper() const { return aimHelperOn; }
    void setAimHelper(bool on) { aimHelperOn = on; }
    bool aimHelperSecondFlag() const { return aimHelperSecondOn; }
    void setAimHelperSecondFlag(bool on) { aimHelperSecondOn = on; }
    float aimHelperSpeed() const { return helperSpeed; }
    void setAimHelperSpeed(float speed) { helperSpeed = speed; }
    float mouseSensitivity() const { return sensitivity; }
    void setMouseSensitivity(float value) { sensitivity = value; }
    void setVisualObject(Visual::Object* object) { visualObject = object; }

private:
    bool aimHelperOn = true;
    bool aimHelperSecondOn = true;
    float helperSpeed = 0.015f;
    float sensitivity = 0.5f;
    Visual::Object* visualObject = nullptr;
};
