// Entry point: the desktop game in a window, or with --headless the
// automation console that drives the same game from standard input.
#include <SDL.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "app/app_setup.h"
#include "app/quit_signals.h"
#include "platform/core/allocator.h"

int RunDesktop(const Options& o);
int RunConsole(const Options& o);

namespace {

// The window's loop waits on SDL's events: a quit signal becomes a quit
// event, tried again until SDL's event queue is up and takes it.
void ForwardQuitSignalsToSdl() {
  std::thread([] {
    pollfd p{QuitSignalFd(), POLLIN, 0};
    while (::poll(&p, 1, -1) <= 0 || !(p.revents & POLLIN)) {
    }
    for (;;) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      if (SDL_PushEvent(&quit) == 1) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }).detach();
}

}  // namespace

int main(int argc, char** argv) {
  tessoro::platform::KeepLargeBlocksOutOfTheHeap();
  Options o;
  std::string error;
  if (!ParseOptions(argc, argv, o, &error)) {
    std::fprintf(stderr, "tessoro: %s\nTry 'tessoro --help' for more information.\n", error.c_str());
    return 2;
  }
  if (o.help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  if (o.version) {
    std::fputs(VersionText(), stdout);
    return 0;
  }
  // Before SDL starts: it leaves handlers it finds in place.
  InstallQuitSignals();
  if (o.headless) return RunConsole(o);
  if (QuitSignalFd() >= 0) ForwardQuitSignalsToSdl();
  const int rc = RunDesktop(o);
  return QuitSignal() ? 128 + QuitSignal() : rc;
}
