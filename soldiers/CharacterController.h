#pragma once

#include <cstdint>
#include <istream>
#include <sstream>

class CharacterControl;
class Game;

// Sits between every source of soldier input and the soldier: each control
// request can be recorded into the request stream (what the network sends)
// and forwarded to the soldier.
class CharacterController {
public:
    CharacterController() = default;
    virtual ~CharacterController() = default;
    CharacterController(const CharacterController&) = delete;
    CharacterController& operator=(const CharacterController&) = delete;

    void setGame(Game* game) { mGame = game; }
    // The soldier the requests go to.
    void setTarget(CharacterControl* target) { mTarget = target; }
    CharacterControl* getTarget() const { return mTarget; }
    void setApplying(bool on) { applying = on; }
    bool isApplying() const { return applying; }
    void setRecording(bool on) { recording = on; }
    bool isRecording() const { return recording; }
    // Recorded requests in call order; the server also appends a client's.
    std::ostringstream& getRecordStream() { return requestStream; }
    void clearRecording() { requestStream.str(std::string()); }
    // Replays a request stream into the soldier.
    void decode(std::istream& in);
    // 0 to 255.
    void setInputSequence(int32_t sequence) { inputSequence = sequence; }
    int32_t getInputSequence() const { return inputSequence; }

private:
    Game* mGame = nullptr;
    CharacterControl* mTarget = nullptr;
    bool applying = true;
    bool recording = false;
    std::ostringstream requestStream;
    int32_t inputSequence = 0;
};
