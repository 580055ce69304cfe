#pragma once

#include "app/Application.h"
#include "app/ApplicationMode.h"

// The first mode: prepares the game and hands over to it, printing a
// "Loading" line with cycling dots while the game reports progress.
class HeadlessIntro : public ApplicationMode, public Application::PrepareListener {
public:
    explicit HeadlessIntro(Application* application);
    ~HeadlessIntro() override;

    void init(const std::vector<std::string>& arguments) override;
    void uninit() override;
    void update(float dt) override;
    void progress(float value, const std::string& text, float fraction) override;

    // False when the game's load stopped and another map is loading instead.
    bool prepareGame();

private:
    static const int DOT_CYCLE = 5;

    int mDots = 0;
};
