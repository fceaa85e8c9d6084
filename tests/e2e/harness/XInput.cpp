/*
 * Sends synthetic pointer and key events over one X connection that lives as long as the object.
 * Every gesture queues its press and release requests and then calls settle(), which makes the
 * server process them and gives the program under test time to react. Keysyms are turned into
 * keycodes through the server's keyboard mapping, so the same call can press a different key under
 * another layout.
 */
#include "XInput.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace e2e {

Input::Input(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
    if (!d_) throw std::runtime_error("cannot open X display " + display);
}

Input::~Input() { XCloseDisplay(d_); }

void Input::click(int x, int y) {
    // Screen -1 is the one the pointer is on. x and y count from the root window's corner, so add
    // origin() to reach a point inside a window.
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

void Input::keyWith(unsigned long modifier, unsigned long keysym) {
    const KeyCode held = XKeysymToKeycode(d_, modifier);
    XTestFakeKeyEvent(d_, held, True, CurrentTime);
    // The modifier goes down first and up last, so both events of the key carry it.
    const KeyCode code = XKeysymToKeycode(d_, keysym);
    XTestFakeKeyEvent(d_, code, True, CurrentTime);
    XTestFakeKeyEvent(d_, code, False, CurrentTime);
    XTestFakeKeyEvent(d_, held, False, CurrentTime);
    settle();
}

void Input::type(const std::string& ascii) {
    for (const char c : ascii) {
        // A printable ASCII character is its own keysym.
        const auto keysym = static_cast<KeySym>(static_cast<unsigned char>(c));
        const KeyCode code = XKeysymToKeycode(d_, keysym);
        if (code == 0) throw std::runtime_error(std::string("no key types '") + c + "'");
        // Level 0 is the unshifted symbol. On a US layout 'a' matches it, while 'A' shares that
        // key and differs, so it needs Shift.
        const bool shifted = XkbKeycodeToKeysym(d_, code, 0, 0) != keysym;
        const KeyCode shift = XKeysymToKeycode(d_, XK_Shift_L);
        if (shifted) XTestFakeKeyEvent(d_, shift, True, CurrentTime);
        XTestFakeKeyEvent(d_, code, True, CurrentTime);
        XTestFakeKeyEvent(d_, code, False, CurrentTime);
        if (shifted) XTestFakeKeyEvent(d_, shift, False, CurrentTime);
        XSync(d_, False);
    }
    settle();
}

std::pair<int, int> Input::origin(unsigned long window) {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d_, window, DefaultRootWindow(d_), 0, 0, &x, &y, &child);
    return {x, y};
}

void Input::settle() {
    // XSync covers the server alone; the sleep is for the program's own reaction.
    XSync(d_, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

}  // namespace e2e
