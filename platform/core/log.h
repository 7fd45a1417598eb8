#pragma once
// Debug log: every line goes to stderr and, once a file is open, to the log
// file (appended, flushed per line). Safe to call from any thread.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace tessoro::platform::log {

enum class Level { Debug, Info, Warn, Error };

// One letter per level, as written in the log ("D", "I", "W", "E").
std::string_view LevelTag(Level level);

// Where each whole line goes besides stderr, called under the log's lock
// (empty: stderr only); it must not log. Set by log::OpenFile
// (platform/store/log_file.h), which appends to the log file through Files.
void SetFile(std::function<void(std::string_view)> append);
void Close();

// Writes one line. The text is passed through byte for byte (UTF-8 intact).
void Write(Level level, std::string_view message);

// The same line kept out of the terminal: the libraries' own chatter, which
// belongs in the log file but would bury the game's lines.
void WriteFileOnly(Level level, std::string_view message);

// Called with every line (level and message without the timestamp) after it
// has been written; an empty function turns capturing off. The capture runs
// on the thread that logged; a line logged from inside the capture itself
// is written but not captured again. The capture must not call SetCapture.
void SetCapture(std::function<void(Level, std::string_view)> capture);

template <class... A>
void Debug(fmt::format_string<A...> format, A&&... args) {
  Write(Level::Debug, fmt::format(format, std::forward<A>(args)...));
}
template <class... A>
void Info(fmt::format_string<A...> format, A&&... args) {
  Write(Level::Info, fmt::format(format, std::forward<A>(args)...));
}
template <class... A>
void Warn(fmt::format_string<A...> format, A&&... args) {
  Write(Level::Warn, fmt::format(format, std::forward<A>(args)...));
}
template <class... A>
void Error(fmt::format_string<A...> format, A&&... args) {
  Write(Level::Error, fmt::format(format, std::forward<A>(args)...));
}

}  // namespace tessoro::platform::log
