#pragma once

#include "app/Application.h"

// The dedicated server's application: no window, renderer or input devices.
class HeadlessApplication : public Application {
public:
    static const char* const LOG_FILE_NAME;

    HeadlessApplication() = default;

    // The log file, the rendering-free engine root, the resource locations
    // and the updater.
    void initPlatform() override;
    void shutdownPlatform() override;
};
