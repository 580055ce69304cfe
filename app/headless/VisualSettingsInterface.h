#pragma once

namespace Visual {

// The display's part of the user's settings. It names no game object, so the
// settings apply it without seeing the rest of the visual manager; the server's
// does nothing and reports the neutral values.
class SettingsInterface {
public:
    virtual ~SettingsInterface() = default;

    virtual void setGlobalParticleEffect(bool) {}
    virtual void setWaterDetail(int) {}
    virtual void setSurfaceEffect(bool) {}
    virtual void setShadows(int) {}
    virtual int shadows() { return 0; }
    virtual void setPostProcessing(bool) {}
    virtual bool postProcessing() { return false; }
    virtual void setIsolines(float) {}
    virtual void setBackLineIntensity(float) {}
    virtual void setVoxelSizeAdjust(float) {}
    virtual void setVoxelShading(bool) {}
    virtual void setShadowDepthBias(float) {}
    virtual void setCameraSmoothFactor(float) {}
    virtual float cameraSmoothFactor() { return 1.0f; }
    virtual void setFovVisualizationMode(int) {}
    virtual int fovVisualizationMode() { return 0; }
    virtual void setGroundDecoration(bool) {}
};

}  // namespace Visual
