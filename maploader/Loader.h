#pragma once

#include <string>

class GameServices;

// What every loader of the game shares: the game it works for and its part
// of the loading progress bar.
class Loader {
public:
    Loader() = default;
    virtual ~Loader() = default;
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;

    virtual void attach(GameServices* game) { mGame = game; }
    GameServices* game() const { return mGame; }
    void setProgressRange(float base, float scale) {
        mProgressBase = base;
        mProgressScale = scale;
    }
    // x runs from 0 to 1 over the loader's range; -1 changes only the text,
    // since the fraction it gives is negative.
    virtual void reportProgress(const std::string& text, float x);
    float progressFraction(float x) const { return mProgressBase + mProgressScale * x; }

private:
    // -1: no range, so every report is text only.
    float mProgressBase = -1.0f;
    float mProgressScale = 0.0f;
    GameServices* mGame = nullptr;
};
