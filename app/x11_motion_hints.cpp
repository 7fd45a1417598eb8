// Motion hints on X11 (PointerMotionHintMask). SDL also selects XInput2
// motion on the window (with touch) and raw motion on the root window; an
// XInput2 selection takes the pointer's motion away from the core events,
// which alone have hints, and SDL reads raw motion only in relative mouse
// mode and for the global mouse state, neither of which the game uses. So
// both motion selections go and every other bit stays: touch still arrives
// as touch, the two-finger rule with it.
//
// Motion is seen where Xlib turns it from the wire into an event, not where
// SDL hands it on: SDL drops motion to the place it last reported, and a
// hint it drops would leave the pointer unasked, so no hint would come again.
//
// libX11 and libXi are opened at run time: they are the copies SDL already
// has mapped, so the game gains no link to X and the same binary runs on
// Wayland or where X is missing. So is XCB, under Xlib on the same
// connection: an ask's two requests go out together and are answered in
// one wait, where Xlib waits for each reply in turn.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XInput2.h>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "app/motion_hints.h"
#include "platform/core/shared_library.h"

using namespace tessoro::platform;

namespace {

struct XlibTable {
  Status (*getWindowAttributes)(Display*, Window, XWindowAttributes*) = nullptr;
  int (*selectInput)(Display*, Window, long) = nullptr;
  Bool (*queryPointer)(Display*, Window, Window*, Window*, int*, int*, int*, int*, unsigned int*) = nullptr;
  int (*free)(void*) = nullptr;
  XTimeCoord* (*getMotionEvents)(Display*, Window, Time, Time, int*) = nullptr;
  unsigned long (*motionBufferSize)(Display*) = nullptr;
  using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);
  WireToEvent (*setWireToEvent)(Display*, int, WireToEvent) = nullptr;
  int (*flush)(Display*) = nullptr;
  int (*eventsQueued)(Display*, int) = nullptr;
  int (*connectionNumber)(Display*) = nullptr;
};

struct XiTable {
  int (*selectEvents)(Display*, Window, XIEventMask*, int) = nullptr;
  XIEventMask* (*selectedEvents)(Display*, Window, int*) = nullptr;
};

// XCB's own calls for an ask, on the connection Xlib runs on.
struct XcbTable {
  xcb_connection_t* (*connectionOf)(Display*) = nullptr;  // from libX11-xcb
  xcb_query_pointer_cookie_t (*queryPointer)(xcb_connection_t*, xcb_window_t) = nullptr;
  xcb_query_pointer_reply_t* (*queryPointerReply)(xcb_connection_t*, xcb_query_pointer_cookie_t,
                                                  xcb_generic_error_t**) = nullptr;
  xcb_get_motion_events_cookie_t (*getMotionEvents)(xcb_connection_t*, xcb_window_t, xcb_timestamp_t,
                                                    xcb_timestamp_t) = nullptr;
  xcb_get_motion_events_reply_t* (*getMotionEventsReply)(xcb_connection_t*, xcb_get_motion_events_cookie_t,
                                                         xcb_generic_error_t**) = nullptr;
  xcb_timecoord_t* (*motionEvents)(const xcb_get_motion_events_reply_t*) = nullptr;
  int (*motionEventsLength)(const xcb_get_motion_events_reply_t*) = nullptr;
};

const XcbTable* Xcb(std::string* error) {
  static OpenedOnce<XcbTable> once;
  return once.Get(
      [](std::string* e) -> std::unique_ptr<const XcbTable> {
        auto bridge = OpenFunctionTable<XcbTable>("libX11-xcb.so.1", e, [](XcbTable& t, auto find) {
          return find("XGetXCBConnection", t.connectionOf);
        });
        if (!bridge) return nullptr;
        auto calls = OpenFunctionTable<XcbTable>("libxcb.so.1", e, [&](XcbTable& t, auto find) {
          t.connectionOf = bridge->connectionOf;
          return find("xcb_query_pointer", t.queryPointer) && find("xcb_query_pointer_reply", t.queryPointerReply) &&
                 find("xcb_get_motion_events", t.getMotionEvents) &&
                 find("xcb_get_motion_events_reply", t.getMotionEventsReply) &&
                 find("xcb_get_motion_events_events", t.motionEvents) &&
                 find("xcb_get_motion_events_events_length", t.motionEventsLength);
        });
        return calls;
      },
      error);
}

const XiTable* Xi(std::string* error) {
  static OpenedOnce<XiTable> once;
  return once.Get(
      [](std::string* e) {
        return OpenFunctionTable<XiTable>("libXi.so.6", e, [](XiTable& t, auto find) {
          return find("XISelectEvents", t.selectEvents) && find("XIGetSelectedEvents", t.selectedEvents);
        });
      },
      error);
}

const XlibTable* Xlib(std::string* error) {
  static OpenedOnce<XlibTable> once;
  return once.Get(
      [](std::string* e) {
        return OpenFunctionTable<XlibTable>("libX11.so.6", e, [](XlibTable& t, auto find) {
          return find("XGetWindowAttributes", t.getWindowAttributes) && find("XSelectInput", t.selectInput) &&
                 find("XQueryPointer", t.queryPointer) &&
                 find("XFree", t.free) && find("XGetMotionEvents", t.getMotionEvents) &&
                 find("XDisplayMotionBufferSize", t.motionBufferSize) &&
                 find("XESetWireToEvent", t.setWireToEvent) && find("XFlush", t.flush) &&
                 find("XEventsQueued", t.eventsQueued) && find("XConnectionNumber", t.connectionNumber);
        });
      },
      error);
}

// Clears `event` from this client's XInput2 selections on `w`; true when it
// was selected.
bool Deselect(const XlibTable& x, const XiTable& xi, Display* d, Window w, int event) {
  int n = 0;
  XIEventMask* masks = xi.selectedEvents(d, w, &n);
  if (!masks) return false;
  bool dropped = false;
  for (int i = 0; i < n; ++i) {
    XIEventMask& m = masks[i];
    if (event / 8 >= m.mask_len || !XIMaskIsSet(m.mask, event)) continue;
    XIClearMask(m.mask, event);
    xi.selectEvents(d, w, &m, 1);
    dropped = true;
  }
  x.free(masks);
  return dropped;
}

class X11MotionHints;

// Xlib's converter hook carries no data of its own: the one window hinted
// and the converters it replaced.
X11MotionHints* gHinted = nullptr;
XlibTable::WireToEvent gPlain[LASTEvent] = {};
Bool SeePointer(Display* d, XEvent* out, xEvent* wire);
constexpr int kSeen[] = {MotionNotify, ButtonPress, ButtonRelease};

class X11MotionHints final : public MotionHints {
 public:
  X11MotionHints(const XlibTable& x, const XcbTable* xcb, Display* d, Window w, SDL_Window* sdlWindow, long mask,
                 std::function<double()> now, std::function<void()> wake)
      : x_(x), xcb_(xcb), display_(d), window_(w), sdlWindow_(sdlWindow),
        listening_(mask | PointerMotionHintMask),
        sweeping_((mask & ~PointerMotionMask) | Button1MotionMask | PointerMotionHintMask), now_(std::move(now)),
        wake_(std::move(wake)), history_(x.motionBufferSize(d) > 0) {
    gHinted = this;
    for (int type : kSeen) gPlain[type] = x_.setWireToEvent(d, type, SeePointer);
  }
  ~X11MotionHints() override {
    for (int type : kSeen) x_.setWireToEvent(display_, type, gPlain[type]);
    gHinted = nullptr;
  }

  void Listen() { x_.selectInput(display_, window_, listening_); }

  void Saw(const XButtonEvent& e) {
    if (e.window != window_ || e.button != Button1) return;
    (e.type == ButtonPress ? down_ : up_) = PointerAt{e.x, e.y, e.type == ButtonPress};
    // A press ends a sweep at once: the drag it may start takes all motion.
    if (sweep_ && e.type == ButtonPress) {
      AskBy(now_());
      wake_();
    }
  }

  std::optional<PointerAt> LastLeftButton(bool down) const override { return down ? down_ : up_; }

  void Saw(const XMotionEvent& e) {
    if (e.window != window_) return;
    ++motions_;
    // XCB holds the events that came with an ask's replies until Xlib takes
    // them, after the ask: an older motion must not send the next history
    // back over ground the last one gave.
    lastMotion_ = std::max(lastMotion_, e.time);
    lastMotionHeld_ = (e.state & Button1Mask) != 0;
    const double now = now_();
    const double due = (e.state & Button1Mask) ? now : std::max(now, lastArm_ + kRearmSeconds);
    const bool sooner = !pending_ || due < due_;
    due_ = pending_ ? std::min(due_, due) : due;
    pending_ = true;
    // A loop waiting on the connection wakes for this motion anyway; one in
    // SDL's wait does not see it (SDL drops it), which costs SDL a message to
    // itself.
    if (sooner) wake_();
  }

  double SecondsToRearm(double now) const override {
    return pending_ ? std::max(0.0, due_ - now) : std::numeric_limits<double>::infinity();
  }

  std::optional<PointerAt> RearmIfDue(double now) override {
    if (!pending_ || now < due_) return std::nullopt;
    pending_ = false;
    lastArm_ = now;
    ++asks_;
    // The pointer stood still since the last ask: motion is taken again, a
    // hint for the first that comes, before this ask re-arms it (the server
    // handles the two in order, so no motion falls between).
    if (sweep_ && stillAsks_ > 0) {
      x_.selectInput(display_, window_, listening_);
      sweep_ = false;
    }
    // The way since the last motion seen, from the server's history (which
    // holds its ends inclusive); only a query re-arms the hint.
    std::vector<SDL_Point> way;
    int wx = 0, wy = 0;
    unsigned int mask = 0;
    if (!Ask(history_ && lastMotion_ != 0 && !lastMotionHeld_, way, wx, wy, mask)) return std::nullopt;
    const bool held = (mask & Button1Mask) != 0;
    int w = 0, h = 0;
    SDL_GetWindowSize(sdlWindow_, &w, &h);
    const bool inside = wx >= 0 && wy >= 0 && wx < w && wy < h;
    const bool moved = std::any_of(way.begin(), way.end(), [&](SDL_Point p) { return p.x != wx || p.y != wy; }) ||
                       wx != lastAsked_.x || wy != lastAsked_.y;
    lastAsked_ = {wx, wy};
    stillAsks_ = moved && inside ? 0 : stillAsks_ + 1;
    // While the pointer sweeps over the window with no button held, its
    // motion is not taken at all: the loop asks at the ask's interval on its
    // own, one wake-up an ask instead of that and another for the hint that
    // follows every ask. Presses still come, and a drag's motion with them;
    // a held button takes all motion again (the release re-arms the hint).
    if (held && sweep_) {
      x_.selectInput(display_, window_, listening_);
      sweep_ = false;
    } else if (moved && inside && !held && !sweep_) {
      x_.selectInput(display_, window_, sweeping_);
      sweep_ = true;
    }
    if (sweep_) AskBy(now + kRearmSeconds);
    if (way.empty() || way.back().x != wx || way.back().y != wy) way.push_back({wx, wy});
    return PointerAt{wx, wy, held, std::move(way)};
  }

  // The history since lastMotion_ (when `history`) and then the pointer's
  // place, asked in that order; false when the pointer is on another screen.
  bool Ask(bool history, std::vector<SDL_Point>& way, int& wx, int& wy, unsigned int& mask) {
    if (xcb_) return AskTogether(history, way, wx, wy, mask);
    if (history) {
      int n = 0;
      if (XTimeCoord* got = x_.getMotionEvents(display_, window_, lastMotion_ + 1, CurrentTime, &n)) {
        for (int i = 0; i < n; ++i) way.push_back({got[i].x, got[i].y});
        if (n > 0) lastMotion_ = got[n - 1].time;
        x_.free(got);
      }
    }
    Window root = 0, child = 0;
    int rx = 0, ry = 0;
    return x_.queryPointer(display_, window_, &root, &child, &rx, &ry, &wx, &wy, &mask);
  }

  bool AskTogether(bool history, std::vector<SDL_Point>& way, int& wx, int& wy, unsigned int& mask) {
    xcb_connection_t* c = xcb_->connectionOf(display_);
    const auto ended = [](xcb_generic_error_t* e) { std::free(e); };
    // Both sent before either reply is waited for: one round trip.
    xcb_get_motion_events_cookie_t motion{};
    if (history)
      motion = xcb_->getMotionEvents(c, window_, static_cast<xcb_timestamp_t>(lastMotion_ + 1), XCB_CURRENT_TIME);
    const xcb_query_pointer_cookie_t query = xcb_->queryPointer(c, window_);
    if (history) {
      xcb_generic_error_t* error = nullptr;
      if (xcb_get_motion_events_reply_t* got = xcb_->getMotionEventsReply(c, motion, &error)) {
        const xcb_timecoord_t* at = xcb_->motionEvents(got);
        const int n = xcb_->motionEventsLength(got);
        for (int i = 0; i < n; ++i) way.push_back({at[i].x, at[i].y});
        if (n > 0) lastMotion_ = at[n - 1].time;
        std::free(got);
      }
      ended(error);
    }
    xcb_generic_error_t* error = nullptr;
    xcb_query_pointer_reply_t* p = xcb_->queryPointerReply(c, query, &error);
    ended(error);
    if (!p) return false;
    const bool sameScreen = p->same_screen != 0;
    wx = p->win_x;
    wy = p->win_y;
    mask = p->mask;
    std::free(p);
    return sameScreen;
  }

  void AskBy(double when) override {
    due_ = pending_ ? std::min(due_, when) : when;
    pending_ = true;
  }

  std::uint64_t motions() const override { return motions_; }
  std::uint64_t asks() const override { return asks_; }

  int ConnectionFd() const override { return x_.connectionNumber(display_); }
  bool FlushAndLookQueued() override {
    x_.flush(display_);
    // Reads nothing: only what an earlier read left in Xlib's queue.
    return x_.eventsQueued(display_, QueuedAlready) > 0;
  }

 private:
  const XlibTable& x_;
  const XcbTable* xcb_;  // null: each request waits on its own reply
  Display* display_;
  Window window_;
  SDL_Window* sdlWindow_;
  // The window's event selections: SDL's with motion hints, and the same
  // without motion unless the left button is held.
  const long listening_, sweeping_;
  std::function<double()> now_;
  std::function<void()> wake_;
  // Asked at once: the pointer may already be in the window.
  bool pending_ = true;
  double due_ = 0, lastArm_ = -1e9;
  bool sweep_ = false;
  int stillAsks_ = 0;
  SDL_Point lastAsked_{-1, -1};
  // The server's time of the last motion seen or read from its history.
  const bool history_;
  Time lastMotion_ = 0;
  bool lastMotionHeld_ = false;
  std::uint64_t motions_ = 0, asks_ = 0;
  std::optional<PointerAt> down_, up_;
};

Bool SeePointer(Display* d, XEvent* out, xEvent* wire) {
  const int type = wire->u.u.type & 0x7f;
  const Bool kept = gPlain[type] ? gPlain[type](d, out, wire) : False;
  if (!kept || !gHinted) return kept;
  if (out->type == MotionNotify) gHinted->Saw(out->xmotion);
  if (out->type == ButtonPress || out->type == ButtonRelease) gHinted->Saw(out->xbutton);
  return kept;
}

}  // namespace

std::unique_ptr<MotionHints> MakeX11MotionHints(SDL_Window* window, std::function<double()> now,
                                                std::function<void()> wake, std::string* why) {
  if (gHinted) {
    *why = "another window has them";
    return nullptr;
  }
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    *why = "the window is not on X11";
    return nullptr;
  }
  const XlibTable* x = Xlib(why);
  if (!x) return nullptr;
  Display* d = info.info.x11.display;
  const Window w = info.info.x11.window;
  XWindowAttributes a{};
  if (!x->getWindowAttributes(d, w, &a)) {
    *why = "the X server did not give the window's event mask";
    return nullptr;
  }
  if (!(a.your_event_mask & PointerMotionMask)) {
    *why = "the window takes no pointer motion";
    return nullptr;
  }
  // Watching first: a hint that came before would be missed for good.
  std::string noXcb;
  const XcbTable* xcb = Xcb(&noXcb);
  auto hints =
      std::make_unique<X11MotionHints>(*x, xcb, d, w, window, a.your_event_mask, std::move(now), std::move(wake));
  hints->Listen();
  // Without libXi SDL cannot have selected XInput2 either.
  std::string noXi;
  if (const XiTable* xi = Xi(&noXi)) {
    const bool onWindow = Deselect(*x, *xi, d, w, XI_Motion);
    const bool onRoot = Deselect(*x, *xi, d, DefaultRootWindow(d), XI_RawMotion);
    *why = std::string("XInput2 motion ") + (onWindow ? "dropped" : "not selected") + " on the window, raw motion " +
           (onRoot ? "dropped" : "not selected") + " on the root";
  }
  *why += xcb ? "; asked through XCB, one round trip an ask" : "; asked through Xlib, a round trip a request (" + noXcb + ")";
  return hints;
}
