// The in-process game tests' fixture: the real game run headless through the
// automation console, with the launch options each test chooses; the design
// events, business events and sounds of every `state` reply gathered in
// order, so that no helper's own `state` call loses any; drags of pieces and
// of the bomb through the real pointer path; board pictures; and the set-ups
// that several tests share (merges, a full board, a playable video).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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
#include "game/cube.h"
#include "game/double_cubes.h"
#include "game/single_cube.h"
#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/audio/null_audio.h"
#include "platform/locale/localization.h"
#include "platform/store/null_files.h"
#include "platform/store/settings_store.h"

namespace tessoro_test {

using json = nlohmann::ordered_json;
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

using tessoro::platform::testing::ReadFile;
using tessoro::platform::testing::ReadJsonLines;
using tessoro::platform::testing::ScratchDir;
using tessoro::platform::testing::WriteFile;

// The file as JSON; null when it is missing or does not parse.
inline json ReadJsonFile(const fs::path& p) {
  std::ifstream in(p);
  if (!in) return json();
  try {
    return json::parse(in);
  } catch (const std::exception&) {
    return json();
  }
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

inline int CellIndex(int x, int y) { return tessoro::board::CoordinateToCubeListIndex(x, y); }

// Board pictures: five rows, the top row (y = 2) first, each read left
// (x = -2) to right; '.' is an empty cell, '1'..'7' a value.
using Picture = std::vector<std::string>;

inline std::vector<int> FromPicture(const Picture& rows) {
  if (rows.size() != 5) throw std::invalid_argument("a board picture has five rows");
  std::vector<int> v(25, 0);
  for (int r = 0; r < 5; ++r) {
    if (rows[r].size() != 5) throw std::invalid_argument("picture row " + std::to_string(r) + " is not 5 wide");
    for (int c = 0; c < 5; ++c) {
      const char ch = rows[r][c];
      const int value = ch == '.' ? 0 : ch - '0';
      if (value < 0 || value > 7) throw std::invalid_argument(std::string("bad picture cell '") + ch + "'");
      v[CellIndex(c - 2, 2 - r)] = value;
    }
  }
  return v;
}

// The board of a state reply as a picture, rows joined by '/'.
inline std::string PictureOf(const json& board) {
  if (!board.is_array() || board.size() != 25) return "<no board: " + board.dump() + ">";
  std::string out;
  for (int y = 2; y >= -2; --y) {
    for (int x = -2; x <= 2; ++x) {
      const int v = board[CellIndex(x, y)].get<int>();
      out += v == 0 ? '.' : static_cast<char>('0' + v);
    }
    if (y > -2) out += '/';
  }
  return out;
}
// A picture written the same way.
inline std::string PictureOf(const Picture& rows) {
  std::string out;
  for (std::size_t i = 0; i < rows.size(); ++i) out += (i ? "/" : "") + rows[i];
  return out;
}

// Full but for cell (2, 2), holding no group of three, and with no 1 next to
// that cell: a single 1 dropped there fills the board without a merge.
inline const Picture kAlmostFullBoard = {"2323.", "32323", "23232", "32323", "23232"};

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

// What lives in the scene, counted from the objects themselves rather than
// from the controller's own references.
struct SceneCount {
  int pieces = 0;  // live SingleCube / DoubleCubes objects
  int cells = 0;   // live Cube objects that are not tiles of a piece
};

inline void CountInto(const tessoro::platform::Object& o, bool insidePiece, SceneCount& n) {
  if (o.destroyed()) return;
  const bool piece = o.GetComponent<SingleCube>() || o.GetComponent<DoubleCubes>();
  if (piece) ++n.pieces;
  if (!insidePiece && !piece && o.GetComponent<Cube>()) ++n.cells;
  for (const auto& ch : o.children()) CountInto(*ch, insidePiece || piece, n);
}

// The data files in memory, kept by the fixture from one launch to the next
// as the data folder is; every engine of a launch (and the language choice)
// reaches them through a Borrowed, one at a time.
class MemoryFiles {
 public:
  class Borrowed : public tessoro::platform::Files {
   public:
    explicit Borrowed(MemoryFiles& m) : m_(m) {}
    using ReadResult = tessoro::platform::ReadResult;
    using RenameResult = tessoro::platform::RenameResult;
    ReadResult Read(const fs::path& f, std::string* c, std::string* e, std::size_t max) override {
      std::lock_guard lock(m_.mutex);
      return m_.files.Read(f, c, e, max);
    }
    bool WriteAtomically(const fs::path& f, std::string_view c, std::string* e) override {
      std::lock_guard lock(m_.mutex);
      return m_.files.WriteAtomically(f, c, e);
    }
    ReadResult ReadTail(const fs::path& f, std::size_t n, std::string* c, std::string* e) override {
      std::lock_guard lock(m_.mutex);
      return m_.files.ReadTail(f, n, c, e);
    }
    bool Append(const fs::path& f, std::string_view c, std::string* e) override {
      std::lock_guard lock(m_.mutex);
      return m_.files.Append(f, c, e);
    }
    std::vector<std::string> List(const fs::path& d) override {
      std::lock_guard lock(m_.mutex);
      return m_.files.List(d);
    }
    bool Remove(const fs::path& f, std::string* e) override {
      std::lock_guard lock(m_.mutex);
      return m_.files.Remove(f, e);
    }
    RenameResult Rename(const fs::path& from, const fs::path& to, std::string* e) override {
      std::lock_guard lock(m_.mutex);
      return m_.files.Rename(from, to, e);
    }
    fs::path KeepAside(const fs::path& f, std::string* e) override {
      std::lock_guard lock(m_.mutex);
      return m_.files.KeepAside(f, e);
    }

   private:
    MemoryFiles& m_;
  };

  void Put(const fs::path& file, std::string content) {
    std::lock_guard lock(mutex);
    files.files[file] = std::move(content);
  }
  void Clear() {
    std::lock_guard lock(mutex);
    files.files.clear();
  }
  // The names of the files held, relative to dir.
  Strings Names(const fs::path& dir) {
    std::lock_guard lock(mutex);
    Strings out;
    for (const auto& [path, content] : files.files) out.push_back(fs::relative(path, dir).string());
    return out;
  }

  std::mutex mutex;
  tessoro::platform::NullFiles files;
};

struct Launch {
  std::string ads = "off";  // the ad stand-in's fill
  std::uint64_t seed = 11;
  json settings = json::object();  // written to settings.json before the launch
  bool freshData = false;          // an empty data folder instead of the one of the previous launch
  bool online = true;              // whether the device counts as online
  std::string systemLanguage = "en-US";
  std::function<std::int64_t()> wallClock;  // the calendar; empty: the system's
  // Draws with the software renderer, the image decoder and the real font;
  // without it the game runs on the null drawing backends (sizes of images
  // right, text measured by a stand-in, no pixels): for a test that looks at
  // the picture or at where text lands.
  bool pixels = false;
  // The data files on the disk, in the scratch folder; without it they are
  // held in memory (kept across launches all the same): for a test that
  // reads or plants a file itself.
  bool disk = false;
  // The sound through SDL_mixer; without it the null audio, which plays
  // nothing and gives every clip no length.
  bool sound = false;
};

class ConsoleFixture : public ::testing::Test {
 public:
  void TearDown() override {
    session_.reset();
    // The language choice outlives the test; its files must not outlive memory_.
    tessoro::platform::Localization::SetChoiceFile({});
  }

  // Call through ASSERT_NO_FATAL_FAILURE.
  void Start(const Launch& l = {}) {
    session_.reset();
    if (l.freshData) {
      dir_ = std::make_unique<ScratchDir>();
      memory_.Clear();
    }
    const bool disk = l.disk || filesOnDisk_;
    if (!l.settings.empty()) {
      if (disk) WriteFile(SettingsFile(), l.settings.dump(2) + "\n");
      else memory_.Put(SettingsFile(), l.settings.dump(2) + "\n");
    }
    Options o;
    o.dataDir = DataDir();
    o.seed = l.seed;
    o.seedGiven = true;
    o.ads = l.ads;
    o.systemLanguage = l.systemLanguage;
    o.wallClock = l.wallClock;
    o.drawNothing = !l.pixels;
    o.online = l.online;
    if (!disk) o.files = [this] { return std::make_unique<MemoryFiles::Borrowed>(memory_); };
    if (!l.sound && !realSound_) o.audio = [] { return std::make_unique<tessoro::platform::NullAudio>(); };
    events_.clear();
    business_.clear();
    sounds_.clear();
    session_ = std::make_unique<HeadlessSession>(o);
    ASSERT_TRUE(session_->ok()) << session_->error() << LogText();
  }
  // Ends the session; the store commits what it holds.
  void Stop() { session_.reset(); }

  const fs::path& DataDir() const { return dir_->path(); }
  // The data files the last launches kept in memory, by their names in the data folder.
  Strings MemoryNames() { return memory_.Names(DataDir()); }
  fs::path Data(const std::string& name) const { return DataDir() / name; }
  fs::path SettingsFile() const { return Data("settings.json"); }
  std::string LogText() const { return ReadFile(Data("tessoro.log")); }
  tessoro::platform::Engine& Engine() { return session_->engine(); }
  int Stored(const char* key) { return Engine().store().GetInt(key, -12345); }
  // The live scene object at `path` (names joined by '/', from the root).
  tessoro::platform::Object* Find(const std::string& path) { return Engine().scene().Find(path); }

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
  // Forgets what was gathered so far and what the next `state` would report.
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
  SceneCount Count() {
    SceneCount n;
    CountInto(Engine().scene().root(), false, n);
    return n;
  }

  void Press(const std::string& what) { Cmd("press " + what); }
  void Advance(double seconds) { Cmd("advance " + std::to_string(seconds)); }

  // Runs until the drop is resolved and what a moment led into has come
  // (the game-over offer, the store). The bonus button keeps animating while
  // the merge count sits on a milestone, so the console's settle alone may
  // never finish; a board at rest is enough.
  void Settle() {
    for (int second = 0; second < 30; ++second) {
      if (Raw("settle 1").value("ok", false)) return;
      const json s = State();
      if (s.value("resolving", true) == false && s.value("leading", true) == false && s.value("connectors", -1) == 0)
        return;
    }
    ADD_FAILURE() << "the drop did not resolve within 30 s: " << Raw("state").dump();
  }

  // Starts a game from the home screen: 0 Normal, 1 Invisible, 2 Time.
  void StartGame(int mode = 0) {
    Press("UIBeginViewStartGameAction " + std::to_string(mode));
    Settle();
  }

  void SetBoard(const std::vector<int>& v) {
    std::string line = "set board";
    for (int x : v) line += " " + std::to_string(x);
    Cmd(line);
  }
  void SetBoard(const Picture& rows) { SetBoard(FromPicture(rows)); }
  void SetSingle(int v) {
    Cmd("set piece single " + std::to_string(v));
    Settle();
  }
  void SetDouble(int v1, int v2) {
    Cmd("set piece double " + std::to_string(v1) + " " + std::to_string(v2));
    Settle();
  }

  Pt Locate(const std::string& what) { return Centre(Cmd("locate " + what)); }
  Pt Cell(int x, int y) { return Locate("cell:" + std::to_string(x) + "," + std::to_string(y)); }

  // How far above the finger a dragged piece or the bomb stands, in design px.
  double LiftPx() {
    const Pt a = Cell(0, 0), b = Cell(1, 0);
    return 1.8 * std::hypot(b.x - a.x, b.y - a.y) / 1.075;
  }

  // Drags from `grab` so that the dragged thing ends over `target` (design
  // pixels). A drag only begins once the finger has moved past the engine's
  // threshold, so the press starts one step before `grab`: the move that
  // begins the drag lands on it exactly and the lift is measured from there.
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

  // Drops the single piece (or tile 1 of a double piece, the other tile
  // going where the piece's shape puts it) on cell (x, y), then lets the
  // drop resolve.
  void DropOn(int x, int y) {
    ASSERT_NO_FATAL_FAILURE(DragTo(Locate("piece:1"), Cell(x, y)));
    Settle();
  }
  // Drags the bomb so that it is released over `target`.
  void BombTo(Pt target) { ASSERT_NO_FATAL_FAILURE(DragTo(Locate("bomb"), target)); }

  // One merge of three 1s at the bottom row, on an otherwise empty board.
  void MergeOnce() {
    const int before = State()["merged"].get<int>();
    SetBoard({".....", ".....", ".....", ".....", "11..."});
    SetSingle(1);
    ASSERT_NO_FATAL_FAILURE(DropOn(0, -2));
    ASSERT_EQ(State()["merged"].get<int>(), before + 1) << "the set-up drop did not merge";
  }
  void ReachMerged(int n) {
    while (State()["merged"].get<int>() < n) ASSERT_NO_FATAL_FAILURE(MergeOnce());
  }

  // Fills the last empty cell without a merge: the board is full and the
  // game ends, or its game-over offer opens.
  void FillBoard() {
    SetBoard(kAlmostFullBoard);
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

  // Set by the fixtures whose tests read or plant the data files themselves,
  // and by those that listen to the sound device.
  bool filesOnDisk_ = false;
  bool realSound_ = false;
  MemoryFiles memory_;  // outlives the session, whose engine writes there
  std::unique_ptr<ScratchDir> dir_ = std::make_unique<ScratchDir>();
  std::unique_ptr<HeadlessSession> session_;
  Strings events_, business_, sounds_;
};

}  // namespace tessoro_test
