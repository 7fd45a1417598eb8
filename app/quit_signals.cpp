#include "app/quit_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t gSignal = 0;
int gPipe[2] = {-1, -1};

void OnQuitSignal(int sig) {
  const int saved = errno;
  gSignal = sig;
  const char byte = 1;
  // Non-blocking: a full pipe already says what this byte would.
  [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

void InstallQuitSignals() {
  if (gPipe[0] >= 0) return;
  if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction sa {};
  sa.sa_handler = OnQuitSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a blocked call returns and the loop looks
  for (int sig : {SIGHUP, SIGQUIT, SIGTERM, SIGINT}) ::sigaction(sig, &sa, nullptr);
}

int QuitSignal() { return gSignal; }
int QuitSignalFd() { return gPipe[0]; }
