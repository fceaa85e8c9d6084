// Mouse and keys as a person uses them, through the X server's test extension (XTEST).
#pragma once

#include <string>
#include <utility>

struct _XDisplay;

namespace e2e {

class Input {
public:
    // Throws std::runtime_error if the display cannot be opened.
    explicit Input(const std::string& display);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Each waits for the server and then a moment, so that the program has answered.
    void click(int x, int y);
    void key(unsigned long keysym);  // an XK_ symbol of <X11/keysym.h>
    // A key pressed while a modifier (XK_Control_L, XK_Shift_L, …) is held.
    void keyWith(unsigned long modifier, unsigned long keysym);
    // Printable ASCII as typed on the server's keyboard, with Shift where the character needs it.
    void type(const std::string& ascii);

    // The window's top-left corner on the screen.
    std::pair<int, int> origin(unsigned long window);

private:
    void settle();
    _XDisplay* d_;
};

}  // namespace e2e
