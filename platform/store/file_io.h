#pragma once
// Small file helpers shared by the stores: whole-file reads and crash-safe
// replacement of a file.

#include <filesystem>
#include <string>
#include <string_view>

namespace tessoro::platform {

enum class ReadResult { Ok, Missing, Failed };

// Reads the whole file into *content. Missing: the file does not exist, or a
// parent of it is not a directory (nothing is written to *error). Failed: *error says why (OS error text).
ReadResult ReadWholeFile(const std::filesystem::path& file, std::string* content,
                         std::string* error);

// Writes content to "<file>.tmp", flushes and fsyncs it, renames it over
// file and fsyncs the directory. On failure the temporary file is removed,
// the old file is left as it was, and *error (if given) names the step and
// the OS error.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view content,
                         std::string* error);

}  // namespace tessoro::platform
