// Shared by the coin, ad, store, leaderboard and analytics tests: the real
// game run headless through the automation console, with the ad stand-in's
// fill and the stored settings chosen at launch, and the design events,
// business events and sounds of every `state` reply gathered in order so
// that no helper's own `state` call loses any.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../platform/service_test_support.h"
#include "app/headless.h"
#include "board/board.h"
#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/store/settings_store.h"

namespace tessoro_services {

using json = nlohmann::ordered_json;
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// A fresh directory, removed with everything in it at the end.
using ScratchDir = tessoro::platform::testing::ScratchDir;

inline std::string ReadText(const fs::path& p) { return tessoro::platform::testing::ReadFile(p); }

// One JSON value per non-empty line; a line that does not parse fails the test.
inline std::vector<json> ReadJsonLines(const fs::path& p) {
  std::vector<json> out;
  std::istringstream in(ReadText(p));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    try {
      out.push_back(json::parse(line));
    } catch (const std::exception& e) {
      ADD_FAILURE() << p << ": a line is not JSON (" << e.what() << "): " << line;
    }
  }
  return out;
}

inline bool Has(const Strings& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }
inline bool Has(const json& array, const std::string& s) {
  return array.is_array() && std::find(array.begin(), array.end(), json(s)) != array.end();
}
inline bool AnyStartsWith(const Strings& v, const std::string& prefix) {
  return std::any_of(v.begin(), v.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
}

inline std::string Joined(const Strings& v) {
  std::string out = "[";
  for (std::size_t i = 0; i < v.size(); ++i) out += (i ? ", \"" : "\"") + v[i] + "\"";
  return out + "]";
}

inline int CellIndex(int x, int y) { return tessoro::board::CoordinateToCubeListIndex(x, y); }

struct Pt {
  double x = 0, y = 0;
};

inline Pt Centre(const json& rect) {
  return {rect.at("x").get<double>() + rect.at("w").get<double>() / 2,
          rect.at("y").get<double>() + rect.at("h").get<double>() / 2};
}

// A "+N" amount label as N; -1 when the label is missing or malformed.
inline int PlusAmount(const std::string& label) {
  if (label.size() < 2 || label[0] != '+') return -1;
  int v = 0;
  for (std::size_t i = 1; i < label.size(); ++i) {
    if (label[i] < '0' || label[i] > '9') return -1;
    v = v * 10 + (label[i] - '0');
  }
  return v;
}

struct Launch {
  std::string ads = "off";     // the ad stand-in's fill
  std::uint64_t seed = 11;
  json settings = json::object();  // written to settings.json before the launch
  bool keepData = false;           // reuse the data folder of the previous launch
  bool online = true;              // whether the device counts as online
};

class ServicesFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    session_.reset();
    tessoro::platform::OverrideInternetReachable(std::nullopt);
  }

  // Call through ASSERT_NO_FATAL_FAILURE.
  void Start(const Launch& l = {}) {
    session_.reset();
    if (!l.keepData || !dir_) dir_ = std::make_unique<ScratchDir>();
    if (!l.settings.empty()) {
      std::ofstream out(SettingsFile(), std::ios::trunc);
      out << l.settings.dump(2) << "\n";
    }
    Options o;
    o.dataDir = dir_->path();
    o.seed = l.seed;
    o.seedGiven = true;
    o.ads = l.ads;
    o.systemLanguage = "en-US";
    events_.clear();
    business_.clear();
    sounds_.clear();
    tessoro::platform::OverrideInternetReachable(l.online);
    session_ = std::make_unique<HeadlessSession>(o);
    ASSERT_TRUE(session_->ok()) << session_->error();
  }
  // Ends the session; the store commits what it holds.
  void Stop() { session_.reset(); }

  fs::path Data(const std::string& name) const { return dir_->path() / name; }
  fs::path SettingsFile() const { return Data("settings.json"); }
  std::string LogText() const { return ReadText(Data("tessoro.log")); }
  tessoro::platform::Engine& Engine() { return session_->engine(); }
  int Stored(const char* key) { return Engine().store().GetInt(key, -12345); }

  // A console command that is expected to succeed.
  json Cmd(const std::string& line) {
    json r = session_->Command(line);
    EXPECT_TRUE(r.value("ok", false)) << "`" << line << "` -> " << r.dump();
    return r;
  }
  // A console command as it comes, refused or not.
  json Raw(const std::string& line) { return session_->Command(line); }

  json State() {
    json s = Cmd("state");
    for (const char* k : {"events", "business", "sounds"})
      if (!s.contains(k) || !s[k].is_array()) return s;
    for (auto& e : s["events"]) events_.push_back(e.get<std::string>());
    for (auto& e : s["business"]) business_.push_back(e.get<std::string>());
    for (auto& e : s["sounds"]) sounds_.push_back(e.get<std::string>());
    return s;
  }
  // What was gathered since the last take (a fresh `state` included).
  Strings TakeEvents() {
    State();
    return std::exchange(events_, {});
  }
  Strings TakeBusiness() {
    State();
    return std::exchange(business_, {});
  }
  Strings TakeSounds() {
    State();
    return std::exchange(sounds_, {});
  }
  void Drain() {
    State();
    events_.clear();
    business_.clear();
    sounds_.clear();
  }

  int Coins() { return State()["coins"].get<int>(); }
  std::string Status() { return State()["status"].get<std::string>(); }
  std::string AdShowing() { return State()["ad"].get<std::string>(); }
  bool Screen(const std::string& name) { return Has(State()["screens"], name); }
  // The visible label `name`; `owner` tells it from others of that name.
  std::string Label(const std::string& owner, const std::string& name) {
    const json s = State();
    const json& l = s["labels"];
    if (l.contains(owner + "/" + name)) return l[owner + "/" + name].get<std::string>();
    if (l.contains(name)) return l[name].get<std::string>();
    return "";
  }
  bool Visible(const std::string& button) { return Raw("locate " + button).value("ok", false); }

  void Press(const std::string& what) { Cmd("press " + what); }
  void Advance(double seconds) { Cmd("advance " + std::to_string(seconds)); }

  // Runs until the drop is resolved. The bonus button keeps animating while
  // the merge count sits on a milestone, so the console's settle alone may
  // never finish; a board at rest is enough.
  void Settle() {
    for (int second = 0; second < 30; ++second) {
      if (Raw("settle 1").value("ok", false)) return;
      const json s = State();
      if (s.value("resolving", true) == false && s.value("connectors", -1) == 0) return;
    }
    ADD_FAILURE() << "the drop did not resolve within 30 s: " << Raw("state").dump();
  }

  // Starts a game from the home screen: 0 Normal, 1 Invisible, 2 Time.
  void StartGame(int mode = 0) {
    Press("UIBeginViewStartGameAction " + std::to_string(mode));
    Settle();
  }

  Pt Locate(const std::string& what) { return Centre(Cmd("locate " + what)); }
  Pt Cell(int x, int y) { return Locate("cell:" + std::to_string(x) + "," + std::to_string(y)); }

  double LiftPx() {
    const Pt a = Cell(0, 0), b = Cell(1, 0);
    return 1.8 * std::hypot(b.x - a.x, b.y - a.y) / 1.075;
  }

  // Drags the single piece so that it is released over cell (x, y), then lets
  // the drop resolve. The press starts one step before the tile, so the move
  // that begins the drag lands on it and the lift is measured from there.
  void DropOn(int x, int y) {
    const Pt grab = Locate("piece:1"), target = Cell(x, y);
    const Pt to{target.x, target.y + LiftPx()};
    const double dx = to.x - grab.x, dy = to.y - grab.y;
    const double d = std::hypot(dx, dy);
    ASSERT_GE(d, 10.0) << "the drop point is too close to drag to";
    const int rest = std::max(1, static_cast<int>(d / 12));
    const Pt from{grab.x - dx / rest, grab.y - dy / rest};
    std::ostringstream line;
    line.precision(10);
    line << "drag " << from.x << " " << from.y << " " << to.x << " " << to.y << " " << rest + 1;
    Cmd(line.str());
    Settle();
  }

  void SetBoard(const std::vector<int>& v) {
    std::string line = "set board";
    for (int x : v) line += " " + std::to_string(x);
    Cmd(line);
  }
  void SetSingle(int v) {
    Cmd("set piece single " + std::to_string(v));
    Settle();
  }

  // One merge of three 1s at the bottom row, on an otherwise empty board.
  void MergeOnce() {
    const int before = State()["merged"].get<int>();
    std::vector<int> v(25, 0);
    v[CellIndex(-2, -2)] = 1;
    v[CellIndex(-1, -2)] = 1;
    SetBoard(v);
    SetSingle(1);
    ASSERT_NO_FATAL_FAILURE(DropOn(0, -2));
    ASSERT_EQ(State()["merged"].get<int>(), before + 1) << "the set-up drop did not merge";
  }
  void ReachMerged(int n) {
    while (State()["merged"].get<int>() < n) ASSERT_NO_FATAL_FAILURE(MergeOnce());
  }

  // Fills the last empty cell without a merge: the board is full and the
  // game-over offer runs.
  void FillBoard() {
    std::vector<int> v(25, 0);
    for (int x = -2; x <= 2; ++x)
      for (int y = -2; y <= 2; ++y) v[CellIndex(x, y)] = ((x + y) % 2 == 0) ? 2 : 3;
    v[CellIndex(2, 2)] = 0;
    SetBoard(v);
    SetSingle(1);
    ASSERT_NO_FATAL_FAILURE(DropOn(2, 2));
  }
  // Fills the board and, when the game-over offer opens, declines it.
  void EndGame() {
    ASSERT_NO_FATAL_FAILURE(FillBoard());
    if (Screen("gainCoinsView") && Status() == "GAMING") Press("UIGamingViewGainCoinsCancelAction");
    ASSERT_EQ(Status(), "END");
  }

  // Runs frames until `what` holds or `seconds` have passed.
  bool WaitUntil(const std::function<bool(const json&)>& what, double seconds) {
    for (double t = 0; t <= seconds; t += 0.25) {
      if (what(State())) return true;
      Advance(0.25);
    }
    return false;
  }
  void WaitRewardReady() {
    ASSERT_TRUE(WaitUntil([](const json& s) { return s.value("rewardReady", false); }, 5))
        << "no rewarded video became playable";
  }
  // A rewarded video is playing: let it run out and close it (watched).
  void WatchVideo() {
    ASSERT_EQ(AdShowing(), "rewarded");
    Advance(5.2);
    Press("AdClose");
    Cmd("frames 2");
  }
  // A rewarded video is playing: skip it part-way (not watched).
  void SkipVideo() {
    ASSERT_EQ(AdShowing(), "rewarded");
    Advance(1);
    Press("AdOther");
    Cmd("frames 2");
  }

  std::unique_ptr<ScratchDir> dir_;
  std::unique_ptr<HeadlessSession> session_;
  Strings events_, business_, sounds_;
};

}  // namespace tessoro_services
