// A file the game only appends lines to (the analytics log, the game's log,
// the bot's journal), kept to a size budget: when a line would take it past
// the budget, the older half of its lines goes first, in the same write, so
// it never grows without end and never holds a torn line from the cut. In
// the browser every data file shares the site's few MB of storage with the
// settings, which hold what the player earned and paid for.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tessoro::platform {

class Files;

// Several days of play's analytics (about 150 bytes an event, a few hundred
// events a day), and well inside the browser's ~5 MB for the site even
// with every log at its budget.
inline constexpr std::size_t kLogBudgetBytes = std::size_t{256} << 10;

// The newest whole lines of text, at most keep bytes of them: what is
// left when the older lines go.
std::string_view NewestLinesOf(std::string_view text, std::size_t keep);

// Cuts file down to its newest whole lines, at most keep bytes of them (a
// line longer than keep goes too). True when done or when there is no file.
bool KeepNewestLines(Files& files, const std::filesystem::path& file, std::size_t keep, std::string* error);

class BoundedLog {
 public:
  BoundedLog(Files& files, std::filesystem::path file, std::size_t budget = kLogBudgetBytes);
  // Creates the file when missing and cuts one found over the budget; false
  // with *error when it cannot be appended to. Also tells files that the
  // older lines may go when the storage is full (Files::MaySpareOldLines).
  bool Open(std::string* error);
  // Adds text (whole lines) at the end.
  bool Append(std::string_view text, std::string* error);
  const std::filesystem::path& file() const { return file_; }

 private:
  Files& files_;
  std::filesystem::path file_;
  std::size_t budget_;
  std::size_t size_ = 0;  // as this one wrote it; another writer may have added more
};

}  // namespace tessoro::platform
