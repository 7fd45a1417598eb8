// Helpers for the in-process game tests: a scratch data folder, a fixture
// that runs the real game headless, board pictures, and drops through the
// real pointer path.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../platform/service_test_support.h"
#include "app/headless.h"
#include "board/board.h"
#include "game/cube.h"
#include "game/double_cubes.h"
#include "game/single_cube.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace tessoro_test {

using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// A fresh directory, removed with everything in it at the end.
using ScratchDir = tessoro::platform::testing::ScratchDir;

inline std::string ReadBytes(const fs::path& p) { return tessoro::platform::testing::ReadFile(p); }

inline void WriteBytes(const fs::path& p, const std::string& bytes) { tessoro::platform::testing::WriteFile(p, bytes); }

// Board pictures: five rows, the top row (y = 2) first, each read left
// (x = -2) to right; '.' is an empty cell, '1'..'7' a value.
using Picture = std::vector<std::string>;

inline int CellIndex(int x, int y) { return tessoro::board::CoordinateToCubeListIndex(x, y); }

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

inline std::string Joined(const Picture& rows) {
  std::string out;
  for (std::size_t i = 0; i < rows.size(); ++i) out += (i ? "/" : "") + rows[i];
  return out;
}

inline bool Contains(const json& array, const std::string& s) {
  return std::find(array.begin(), array.end(), json(s)) != array.end();
}

struct Pt {
  double x = 0, y = 0;
};

inline Pt CentreOf(const json& rect) {
  return {rect.at("x").get<double>() + rect.at("w").get<double>() / 2,
          rect.at("y").get<double>() + rect.at("h").get<double>() / 2};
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

class GameSession : public ::testing::Test {
 protected:
  void TearDown() override { session_.reset(); }

  // Call through ASSERT_NO_FATAL_FAILURE.
  void Launch(std::uint64_t seed = 1) {
    session_.reset();
    Options o;
    o.dataDir = dir_.path();
    o.seed = seed;
    o.seedGiven = true;
    session_ = std::make_unique<HeadlessSession>(o);
    ASSERT_TRUE(session_->ok()) << session_->error();
  }

  // One console command that is expected to succeed.
  json Cmd(const std::string& line) {
    json r = session_->Command(line);
    EXPECT_TRUE(r.value("ok", false)) << "`" << line << "` → " << r.dump();
    return r;
  }
  json State() { return Cmd("state"); }

  // Runs frames until the drop is resolved and the board's animations are
  // over. The bonus button keeps offering itself, animated, while the merge
  // count stays at a bonus milestone, so the console's own settle never
  // ends then; what is left moving after a second is allowed only when the
  // board is at rest.
  void Settle() {
    for (int second = 0; second < 30; ++second) {
      const json r = session_->Command("settle 1");
      if (r.value("ok", false)) return;
      const json s = session_->Command("state");
      if (s.value("resolving", true) == false && s.value("connectors", -1) == 0) return;
    }
    ADD_FAILURE() << "the drop did not resolve within 30 s: " << session_->Command("state").dump();
  }

  void StartNormal() {
    Cmd("press UIBeginViewStartGameAction 0");
    Settle();
  }
  void SetBoard(const Picture& rows) {
    std::string line = "set board";
    for (int v : FromPicture(rows)) line += " " + std::to_string(v);
    Cmd(line);
  }
  void SetSingle(int v) {
    Cmd("set piece single " + std::to_string(v));
    Settle();
  }
  void SetDouble(int v1, int v2) {
    Cmd("set piece double " + std::to_string(v1) + " " + std::to_string(v2));
    Settle();
  }

  SceneCount Count() {
    SceneCount n;
    CountInto(session_->engine().scene().root(), false, n);
    return n;
  }

  Pt Locate(const std::string& what) { return CentreOf(Cmd("locate " + what)); }
  Pt Cell(int x, int y) { return Locate("cell:" + std::to_string(x) + "," + std::to_string(y)); }

  // How far above the finger a dragged piece stands, in design pixels.
  double LiftPx() {
    const Pt a = Cell(0, 0), b = Cell(1, 0);
    const double pitch = std::hypot(b.x - a.x, b.y - a.y);
    return 1.8 * pitch / 1.075;
  }

  // Drags the point `grab` of the piece so that it ends over `target`
  // (design pixels). A drag only begins once the finger has moved past the
  // engine's threshold, and the piece then follows the finger from there;
  // so the press starts one step before `grab` and the first move lands on
  // it exactly.
  void DragPiece(Pt grab, Pt target) {
    const double lift = LiftPx();
    const Pt to{target.x, target.y + lift};
    const double dx = to.x - grab.x, dy = to.y - grab.y;
    const double d = std::hypot(dx, dy);
    ASSERT_GE(d, 10.0) << "the drop point is too close to the piece to drag";
    const int rest = std::max(1, static_cast<int>(d / 12));
    const Pt from{grab.x - dx / rest, grab.y - dy / rest};
    std::ostringstream line;
    line.precision(10);
    line << "drag " << from.x << " " << from.y << " " << to.x << " " << to.y << " " << rest + 1;
    Cmd(line.str());
  }

  // Drops the single piece (or tile 1 of a double piece) on cell (x, y),
  // then lets the drop resolve.
  void DropOn(int x, int y) {
    ASSERT_NO_FATAL_FAILURE(DragPiece(Locate("piece:1"), Cell(x, y)));
    Settle();
  }
  // Drops tile `tile` of a double piece on cell (x, y); the other tile goes
  // where the piece's shape puts it.
  void DropTileOn(int tile, int x, int y) {
    ASSERT_NO_FATAL_FAILURE(DragPiece(Locate("piece:" + std::to_string(tile)), Cell(x, y)));
    Settle();
  }

  ScratchDir dir_;
  std::unique_ptr<HeadlessSession> session_;
};

}  // namespace tessoro_test
