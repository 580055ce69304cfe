#pragma once

class Application;

// Drives the application's main loop.
class Updater {
public:
    Updater() = default;
    virtual ~Updater() = default;
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    virtual void setApplication(Application* application) { mApplication = application; }
    // Returns when the application's frame step answers false.
    virtual void run() = 0;
    Application* application() const { return mApplication; }

private:
    Application* mApplication = nullptr;
};
