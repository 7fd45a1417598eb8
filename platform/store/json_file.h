#pragma once
// The one way the game reads a JSON file: bounded in size and in nesting
// depth before any value is built (a deeply nested file would otherwise
// overflow the stack wherever the value is copied, compared or printed),
// with a fault text short enough for one log line.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/store/files.h"

namespace tessoro::platform {

struct JsonLimits {
  std::size_t maxBytes = std::size_t{1} << 20;
  int maxDepth = 32;  // arrays and objects inside one another
};

// Missing: no such file. Failed: *fault says what is wrong, without the
// file's name ("is not valid JSON (...)", "nests deeper than 32 levels",
// "is a FIFO, not a regular file", ...).
ReadResult ReadJsonFile(Files& files, const std::filesystem::path& file, nlohmann::json* out, std::string* fault,
                        const JsonLimits& limits = {});

// The same checks for text already in memory.
bool ParseJsonText(std::string_view text, nlohmann::json* out, std::string* fault,
                   const JsonLimits& limits = {});

// text cut to at most max bytes on a UTF-8 character boundary, "..." added
// when cut: for file content or keys that go into a log line.
std::string Shorten(std::string_view text, std::size_t max = 80);

}  // namespace tessoro::platform
