#pragma once
// Where the game keeps its files (settings, language choice, log).

#include <filesystem>
#include <string>

namespace tessoro::platform {

// $XDG_DATA_HOME/tessoro when XDG_DATA_HOME is an absolute path, else
// $HOME/.local/share/tessoro (HOME from the environment, else the user
// database), else "tessoro-data" under the working directory.
std::filesystem::path DefaultDataDir();

// The game's read-only files (sprites, scenes, sounds, ...) at `fromProgram`
// from the running program's own folder, so an installed copy finds the
// installed ones wherever the prefix is, and the build tree (which links that
// place to the source assets) finds the source's. Empty when the program's
// path cannot be read.
std::filesystem::path AssetDirBesideProgram(const std::filesystem::path& fromProgram);

// Creates the directory and its parents as needed, each with mode 0700. False, with the reason in
// *error (when given), if it cannot be created or a non-directory is there.
bool EnsureDir(const std::filesystem::path& dir, std::string* error);

}  // namespace tessoro::platform
