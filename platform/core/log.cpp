/*
 * Turns each message into one time-stamped line, writes it to stderr and to an optional file
 * callback, then passes the bare message to an optional capture callback. Write and WriteFileOnly
 * both end in WriteTo and differ only in whether stderr is used. The callbacks and the repeat
 * count live in one process-wide Sink, where separate mutexes cover the output and the capture.
 */
#include "platform/core/log.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <system_error>

namespace tessoro::platform::log {
namespace {

struct Sink {
  std::mutex mutex;  // guards toFile and the stderr/file writes
  std::function<void(std::string_view)> toFile;
  // A line said again and again (a check polled every frame) is written once
  // and counted; the count is written when a different line comes.
  std::string last;
  Level lastLevel = Level::Debug;
  long repeats = 0;

  std::mutex captureMutex;  // guards capture; held while it runs
  std::function<void(Level, std::string_view)> capture;
};

Sink& TheSink() {
  // Never destroyed: threads and static destructors may still log at exit.
  static Sink* sink = new Sink;
  return *sink;
}

// Set per thread, so a line logged by another thread during a capture waits for captureMutex and
// is captured too.
thread_local bool insideCapture = false;

// "HH:MM:SS.mmm", local time.
std::string Timestamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  // localtime_r fills the caller's struct, so threads logging together share no static buffer.
  localtime_r(&seconds, &local);
  return fmt::format("{:02}:{:02}:{:02}.{:03}", local.tm_hour, local.tm_min, local.tm_sec,
                     static_cast<int>(millis));
}

void WriteLine(std::FILE* out, const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

}  // namespace

std::string_view LevelTag(Level level) {
  switch (level) {
    case Level::Debug: return "D";
    case Level::Info: return "I";
    case Level::Warn: return "W";
    case Level::Error: return "E";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

void SetFile(std::function<void(std::string_view)> append) {
  Sink& sink = TheSink();
  std::lock_guard lock(sink.mutex);
  sink.toFile = std::move(append);
}

void Close() { SetFile(nullptr); }

namespace {

void WriteTo(Level level, std::string_view message, bool toStderr) {
  Sink& sink = TheSink();
  std::string line = Timestamp();
  line += ' ';
  line += LevelTag(level);
  line += ' ';
  line += message;
  line += '\n';
  {
    std::lock_guard lock(sink.mutex);
    // Three equal lines and then a new one: the first is written, repeats reaches 2, and the new
    // line is preceded by a note saying 2 times more.
    if (level == sink.lastLevel && message == sink.last) {
      ++sink.repeats;
    } else {
      if (sink.repeats > 0) {
        const std::string note = fmt::format("{} {} (the line before, {} times more)\n", Timestamp(), LevelTag(sink.lastLevel), sink.repeats);
        if (toStderr) WriteLine(stderr, note);
        if (sink.toFile) sink.toFile(note);
      }
      sink.repeats = 0;
      sink.last.assign(message);
      sink.lastLevel = level;
      if (toStderr) WriteLine(stderr, line);
      if (sink.toFile) sink.toFile(line);
    }
  }
  // A line logged from inside the capture must leave here: this thread already holds captureMutex,
  // which is not recursive. The output lock was released above, so such a line can still be
  // written.
  if (insideCapture) return;
  std::lock_guard lock(sink.captureMutex);
  if (!sink.capture) return;
  insideCapture = true;
  // Without the reset on a throw, this thread's later lines would never be captured again.
  try {
    sink.capture(level, message);
  } catch (...) {
    insideCapture = false;
    throw;
  }
  insideCapture = false;
}

}  // namespace

void Write(Level level, std::string_view message) { WriteTo(level, message, true); }

void WriteFileOnly(Level level, std::string_view message) { WriteTo(level, message, false); }

// Waits for a capture running on another thread, so the old function is no longer in use once this
// returns.
void SetCapture(std::function<void(Level, std::string_view)> capture) {
  Sink& sink = TheSink();
  std::lock_guard lock(sink.captureMutex);
  sink.capture = std::move(capture);
}

}  // namespace tessoro::platform::log
