// Pointer motion with no button held, cut to what the hover glow needs. The
// window system is asked for one motion event and then nothing more until
// the game asks where the pointer is; the game asks at most kRearmSeconds
// after the last time, so a mouse sweeping over a still screen wakes the
// loop a few times a second instead of at the mouse's own rate. Once the
// pointer is seen moving the game stops taking motion and asks at that
// interval on its own (one wake-up an ask), until an ask finds it still.
// While the left button is held every motion re-arms at once: a drag
// follows the pointer as closely as before.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <SDL_rect.h>

struct SDL_Window;

struct PointerAt {
  int x = 0, y = 0;  // window pixels
  bool leftHeld = false;
  // Where the pointer went since the last place the game heard, ending at
  // x, y, from the window system's motion history where it keeps one: the
  // hover lights a button the pointer crossed between two asks. Empty when
  // not known.
  std::vector<SDL_Point> way;
};

class MotionHints {
 public:
  // How long the pointer's place may lag while it sweeps with no button
  // held: the glow still follows a sweep, at a tenth of the wake-ups.
  static constexpr double kRearmSeconds = 0.1;

  virtual ~MotionHints() = default;
  // Seconds from `now` until the pointer is to be asked again, or until the
  // loop should look whether it is (a motion may have come without waking
  // it); infinity while the pointer has been still for a while.
  virtual double SecondsToRearm(double now) const = 0;
  // When due: where the pointer is now, which also re-arms the next motion
  // event. Nothing when not due or the pointer is on another screen.
  virtual std::optional<PointerAt> RearmIfDue(double now) = 0;
  // Asks for the pointer's place at `when` (on the loop's clock) at the
  // latest, whether or not a motion comes before.
  virtual void AskBy(double when) = 0;
  // Where the window system last said the left button went down (or up),
  // in window pixels. SDL gives a button the place of the motion it last
  // passed on, which the hints leave behind the pointer.
  virtual std::optional<PointerAt> LastLeftButton(bool down) const = 0;
  // Motion events the window system sent, and the times it was asked.
  virtual std::uint64_t motions() const = 0;
  virtual std::uint64_t asks() const = 0;

  // The window system's connection, for a loop that waits on it itself
  // rather than through SDL's wait, which reads the connection over and over
  // for every event it hands on.
  virtual int ConnectionFd() const = 0;
  // Sends what is buffered for the window system; true when events already
  // read from the connection wait to be taken (a wait on it would not see
  // them).
  virtual bool FlushAndLookQueued() = 0;
};

// Motion hints for an X11 window; null, with *why, where the window is not
// on X11 or the X library cannot be used (motion then comes as it did).
// `wake` is called, on the thread reading events, when a motion makes an
// ask due that a loop sleeping by SecondsToRearm would not see in time. `now` is
// the loop's clock in seconds.
std::unique_ptr<MotionHints> MakeX11MotionHints(SDL_Window* window, std::function<double()> now,
                                                std::function<void()> wake, std::string* why);
