#include "XInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace e2e {

Input::Input(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
    if (!d_) throw std::runtime_error("cannot open X display " + display);
}

Input::~Input() { XCloseDisplay(d_); }

void Input::click(int x, int y) {
    XTestFakeMotionEvent(d_, -1, x, y, CurrentTime);
    settle();
    XTestFakeButtonEvent(d_, 1, True, CurrentTime);
    XTestFakeButtonEvent(d_, 1, False, CurrentTime);
    settle();
}

void Input::key(unsigned long keysym) {
    const KeyCode code = XKeysymToKeycode(d_, keysym);
    XTestFakeKeyEvent(d_, code, True, CurrentTime);
    XTestFakeKeyEvent(d_, code, False, CurrentTime);
    settle();
}

std::pair<int, int> Input::origin(unsigned long window) {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d_, window, DefaultRootWindow(d_), 0, 0, &x, &y, &child);
    return {x, y};
}

void Input::settle() {
    XSync(d_, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

}  // namespace e2e
