#pragma once

// A benchmark's own connection to the X server: what is painted there, as the DAMAGE
// extension reports it, and input sent as XTest sends it (as xdotool does).

#include "benchutil.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <algorithm>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <utility>

namespace bench {

struct NoDisplay : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

class XConnection
{
public:
    XConnection() : display_(XOpenDisplay(nullptr))
    {
        if (!display_)
            throw NoDisplay("no X server");
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display_, &event, &error, &major, &minor) ||
            !XDamageQueryExtension(display_, &damageEvent_, &error)) {
            XCloseDisplay(display_);
            throw NoDisplay("the X server lacks XTest or DAMAGE");
        }
        XSetErrorHandler(IgnoreErrors);
    }
    ~XConnection() { XCloseDisplay(display_); }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    Display* display() const { return display_; }
    Window Root() const { return DefaultRootWindow(display_); }

    // The event as a DAMAGE report, or null when it is another.
    const XDamageNotifyEvent* Damage(const XEvent& event) const
    {
        return event.type == damageEvent_ + XDamageNotify
                   ? reinterpret_cast<const XDamageNotifyEvent*>(&event)
                   : nullptr;
    }

    // The first value `take` makes of an event (an optional) before the deadline, a
    // CLOCK_MONOTONIC time in ns; none after it.
    template <class Take> auto NextEvent(long long deadline, Take&& take)
    {
        for (;;) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (auto taken = take(event))
                    return taken;
            }
            const long long now = MonotonicNs();
            if (now >= deadline)
                return decltype(take(std::declval<XEvent&>())){};
            pollfd fd{ConnectionNumber(display_), POLLIN, 0};
            ::poll(&fd, 1, int(std::max(1LL, (deadline - now) / 1'000'000)));
            XEventsQueued(display_, QueuedAfterReading);
        }
    }

    // Waits until `next`, given a deadline, finds nothing for `quietNs`; throws `what`
    // when it still finds something after `limitNs`.
    template <class Next>
    void WaitQuiet(long long quietNs, long long limitNs, const char* what, Next&& next)
    {
        XSync(display_, False);
        const long long giveUp = MonotonicNs() + limitNs;
        while (next(MonotonicNs() + quietNs)) {
            if (MonotonicNs() >= giveUp)
                throw std::runtime_error(what);
        }
    }

    void Key(KeySym key, bool control = false)
    {
        const KeyCode ctrl = XKeysymToKeycode(display_, XK_Control_L);
        const KeyCode code = XKeysymToKeycode(display_, key);
        if (control)
            XTestFakeKeyEvent(display_, ctrl, True, 0);
        XTestFakeKeyEvent(display_, code, True, 0);
        XTestFakeKeyEvent(display_, code, False, 0);
        if (control)
            XTestFakeKeyEvent(display_, ctrl, False, 0);
        XFlush(display_);
    }

    void Click(Window window, int x, int y)
    {
        int rootX = 0, rootY = 0;
        Window child = None;
        XTranslateCoordinates(display_, window, Root(), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(display_, -1, rootX, rootY, 0);
        XTestFakeButtonEvent(display_, 1, True, 0);
        XTestFakeButtonEvent(display_, 1, False, 0);
        XFlush(display_);
    }

    // The keyboard to the window, as a window manager gives it.
    void Focus(Window window)
    {
        XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
        XSync(display_, False);
    }

private:
    static int IgnoreErrors(Display*, XErrorEvent*)
    {
        return 0; // a window gone between two requests: its image is null
    }

    Display* display_;
    int damageEvent_ = 0;
};

} // namespace bench
