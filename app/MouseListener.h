#pragma once

// A mouse event of the input layer; like key events, never delivered on the
// dedicated server.
struct MouseEvent {
    int button = 0;
    int x = 0;
    int y = 0;
};

class MouseListener {
public:
    virtual bool mouseMoved(const MouseEvent& event) = 0;
    virtual bool mousePressed(const MouseEvent& event) = 0;
    virtual bool mouseReleased(const MouseEvent& event) = 0;

protected:
    ~MouseListener() = default;
};
