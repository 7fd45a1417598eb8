// Shared by the mode, sound, language, screen and tool tests: a scratch data
// folder, a fixture that runs the real game headless through the automation
// console, and drags of pieces and of the bomb through the real pointer path.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../platform/service_test_support.h"
#include "app/headless.h"
#include "board/board.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace tessoro_screens {

using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// A fresh directory, removed with everything in it at the end.
using TempDir = tessoro::platform::testing::ScratchDir;

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
    else ::unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

inline json ReadJsonFile(const fs::path& p) {
  std::ifstream in(p);
  if (!in) return json();
  try {
    return json::parse(in);
  } catch (const std::exception&) {
    return json();
  }
}

inline void WriteJsonFile(const fs::path& p, const json& j) {
  std::ofstream out(p, std::ios::trunc);
  out << j.dump(2) << "\n";
}

inline bool Has(const json& array, const std::string& s) {
  return array.is_array() && std::find(array.begin(), array.end(), json(s)) != array.end();
}

inline int CellIndex(int x, int y) { return tessoro::board::CoordinateToCubeListIndex(x, y); }

struct Pt {
  double x = 0, y = 0;
};

inline Pt Centre(const json& rect) {
  return {rect.at("x").get<double>() + rect.at("w").get<double>() / 2,
          rect.at("y").get<double>() + rect.at("h").get<double>() / 2};
}

// Two `locate` replies that name the same place, to a hundredth of a pixel.
inline bool SameRect(const json& a, const json& b) {
  for (const char* k : {"x", "y", "w", "h"})
    if (!a.contains(k) || !b.contains(k) || std::abs(a[k].get<double>() - b[k].get<double>()) > 0.01) return false;
  return true;
}

// Launch options beyond the data folder.
struct Launch {
  std::uint64_t seed = 7;
  std::string lang;
  std::string systemLanguage = "en-US";
};

class GameFixture : public ::testing::Test {
 public:
  void TearDown() override { session_.reset(); }

  // Call through ASSERT_NO_FATAL_FAILURE.
  void Start(const Launch& l = {}) {
    session_.reset();
    Options o;
    o.dataDir = dir_.path();
    o.seed = l.seed;
    o.seedGiven = true;
    o.lang = l.lang;
    o.systemLanguage = l.systemLanguage;
    session_ = std::make_unique<HeadlessSession>(o);
    ASSERT_TRUE(session_->ok()) << session_->error();
  }
  // Ends the session; the store commits what it holds.
  void Stop() { session_.reset(); }

  fs::path SettingsFile() const { return dir_.path() / "settings.json"; }

  // A console command that is expected to succeed.
  json Cmd(const std::string& line) {
    json r = session_->Command(line);
    EXPECT_TRUE(r.value("ok", false)) << "`" << line << "` -> " << r.dump();
    return r;
  }
  // A console command as it comes, refused or not.
  json Raw(const std::string& line) { return session_->Command(line); }
  json State() { return Cmd("state"); }
  // Clears the events and sounds gathered so far.
  void Drain() { Cmd("state"); }

  void Press(const std::string& what) { Cmd("press " + what); }
  void StartMode(int mode) {
    Cmd("press UIBeginViewStartGameAction " + std::to_string(mode));
    Cmd("settle");
  }

  void SetBoard(const std::vector<int>& v) {
    std::string line = "set board";
    for (int x : v) line += " " + std::to_string(x);
    Cmd(line);
  }
  void SetSingle(int v) {
    Cmd("set piece single " + std::to_string(v));
    Cmd("settle");
  }

  Pt Locate(const std::string& what) { return Centre(Cmd("locate " + what)); }
  Pt Cell(int x, int y) { return Locate("cell:" + std::to_string(x) + "," + std::to_string(y)); }

  // How far above the finger a dragged piece or the bomb stands, in design px.
  double LiftPx() {
    const Pt a = Cell(0, 0), b = Cell(1, 0);
    return 1.8 * std::hypot(b.x - a.x, b.y - a.y) / 1.075;
  }

  // Drags from `grab` so that the dragged thing ends over `target`. The press
  // starts one step before `grab`, so the move that begins the drag lands on
  // it exactly and the lift is measured from there.
  void DragTo(Pt grab, Pt target) {
    const double lift = LiftPx();
    const Pt to{target.x, target.y + lift};
    const double dx = to.x - grab.x, dy = to.y - grab.y;
    const double d = std::hypot(dx, dy);
    ASSERT_GE(d, 10.0) << "the drop point is too close to drag to";
    const int rest = std::max(1, static_cast<int>(d / 12));
    const Pt from{grab.x - dx / rest, grab.y - dy / rest};
    std::ostringstream line;
    line.precision(10);
    line << "drag " << from.x << " " << from.y << " " << to.x << " " << to.y << " " << rest + 1;
    Cmd(line.str());
  }

  // Drops the single piece on cell (x, y) and lets the drop resolve.
  void DropOn(int x, int y) {
    ASSERT_NO_FATAL_FAILURE(DragTo(Locate("piece:1"), Cell(x, y)));
    Cmd("settle");
  }
  // Drags the bomb so that it is released over `target`.
  void BombTo(Pt target) { ASSERT_NO_FATAL_FAILURE(DragTo(Locate("bomb"), target)); }

  // A board full but for cell (2, 2), holding no group of three, and with no
  // 1 next to that cell: a single 1 dropped there ends the game.
  static std::vector<int> AlmostFullBoard() {
    std::vector<int> v(25, 0);
    for (int x = -2; x <= 2; ++x)
      for (int y = -2; y <= 2; ++y) v[CellIndex(x, y)] = ((x + y) % 2 == 0) ? 2 : 3;
    v[CellIndex(2, 2)] = 0;
    return v;
  }
  // Ends the game in play by filling the last cell.
  void FillLastCell() {
    SetBoard(AlmostFullBoard());
    SetSingle(1);
    ASSERT_NO_FATAL_FAILURE(DropOn(2, 2));
  }

  // The live scene object at `path` (names joined by '/', from the root).
  tessoro::platform::Object* Find(const std::string& path) {
    return session_->engine().scene().root().Find(path);
  }

  TempDir dir_;
  std::unique_ptr<HeadlessSession> session_;
};

}  // namespace tessoro_screens
