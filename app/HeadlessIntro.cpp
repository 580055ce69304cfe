/*
 * Runs as the active mode until the game is ready: each update tries prepareGame and, on success,
 * makes the game the active mode.
 */
#include "app/HeadlessIntro.h"

#include "app/Console.h"
#include "app/GameMode.h"
#include "core/Log.h"

HeadlessIntro::HeadlessIntro(Application* application) : ApplicationMode(application) {}

HeadlessIntro::~HeadlessIntro() { ApplicationMode::uninit(); }

void HeadlessIntro::init(const std::vector<std::string>& arguments) { ApplicationMode::init(arguments); }

void HeadlessIntro::uninit() { ApplicationMode::uninit(); }

void HeadlessIntro::update(float dt) {
    ApplicationMode::update(dt);
    if (prepareGame())
        application()->setActiveMode(application()->game());
}

bool HeadlessIntro::prepareGame() {
    logVerbose("intro: prepare game");
    return application()->prepareGame(this);
}

void HeadlessIntro::progress(float, const std::string&, float) {
    // Counts 1, 2, 3, 4, 0 and round again, so the first line has one dot and the fifth has none.
    if (++mDots == DOT_CYCLE)
        mDots = 0;
    if (Console* console = application()->console())
        console->print("Loading" + std::string(static_cast<size_t>(mDots), '.'));
    // The window message pump has nothing to do on a server without windows.
}
