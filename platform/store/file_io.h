#pragma once
// Small POSIX file helpers beneath PosixFiles and the desktop's stand-ins
// for the outside services: bounded whole-file reads that never block,
// crash-safe replacement of a file, append-only files that are never opened
// through a link, and keeping a file the game cannot use aside under a new
// name (posix_file_io.cpp).

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/store/files.h"

namespace tessoro::platform {

// Reads the whole file into *content. The file is opened without blocking
// and must be a regular file (a FIFO or device would hang start-up or never
// end) of at most maxBytes. Missing: the file does not exist, or a parent of
// it is not a directory (nothing is written to *error). Failed: *error says
// why, without the file's name.
ReadResult ReadWholeFile(const std::filesystem::path& file, std::string* content,
                         std::string* error, std::size_t maxBytes = kDefaultMaxFileBytes);

// Writes content to "<file>.tmp", flushes and fsyncs it, renames it over
// file and fsyncs the directory. The temporary file is created afresh (never
// through a link or into an existing file) with mode 0600. On failure the
// temporary file is removed, the old file is left as it was, and *error (if
// given) names the step and the OS error.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view content,
                         std::string* error);

// Opens file for appending, creating it with mode 0600. Refuses a symbolic
// link and anything but a regular file, and never blocks. Returns the
// descriptor (close-on-exec), or -1 with the reason in *error.
int OpenForAppend(const std::filesystem::path& file, std::string* error, bool readToo = false);

// The last `bytes` bytes of the file (all of it when shorter), opened and
// checked as ReadWholeFile does.
ReadResult ReadFileTail(const std::filesystem::path& file, std::size_t bytes, std::string* content,
                        std::string* error);

// Appends content through OpenForAppend; false with *error naming the step.
// What was in the file stays.
bool AppendToFile(const std::filesystem::path& file, std::string_view content, std::string* error);

// Renames from to to unless something already has that name (Taken).
// Failed: *error holds the OS error alone.
RenameResult RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                                    std::string* error);

// Moves a file the game cannot use to "<file>.corrupt-<YYYYmmdd-HHMMSS>"
// (with "-N" added while that name is taken), so that nothing in it is lost
// and it is never saved over. Returns the new name, or "" with the reason in
// *error when the file stays where it is.
std::filesystem::path KeepAside(const std::filesystem::path& file, std::string* error);

}  // namespace tessoro::platform
