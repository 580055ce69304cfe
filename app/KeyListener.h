#pragma once

// A key event of the input layer. The dedicated server has no keyboard, so
// nothing delivers one there; the fields are those the routing needs.
struct KeyEvent {
    int key = 0;
    unsigned int text = 0;
};

class KeyListener {
public:
    virtual bool keyPressed(const KeyEvent& event) = 0;
    virtual bool keyReleased(const KeyEvent& event) = 0;

protected:
    ~KeyListener() = default;
};
