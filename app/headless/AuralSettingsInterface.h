#pragma once

namespace Aural {

// The sound output's part of the user's settings: its three volumes. It names
// no game object, so the settings apply it without seeing the rest of the
// sound manager; the server's ignores them.
class SettingsInterface {
public:
    virtual ~SettingsInterface() = default;

    virtual void setForegroundVolume(float) {}
    virtual void setAmbientVolume(float) {}
    virtual void setMusicVolume(float) {}
};

}  // namespace Aural
