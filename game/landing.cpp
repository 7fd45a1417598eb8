#include "game/landing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/cube.h"

using namespace tessoro::platform;
using Common::CUBE_TYPE;

namespace landing {

float DistanceTo(Rect r, Vec2 p) {
  const float dx = std::max({r.x - p.x, 0.f, p.x - r.xMax()});
  const float dy = std::max({r.y - p.y, 0.f, p.y - r.yMax()});
  return std::hypot(dx, dy);
}

namespace {

Cube* CellAt(const Cells& board, Vec2 p) {
  for (auto& ref : board)
    if (Cube* c = ref.get(); c && c->HitArea().Contains(p)) return c;
  return nullptr;
}

constexpr float kFar = std::numeric_limits<float>::max();

}  // namespace

std::optional<std::vector<Cube*>> ForPiece(const Cells& board, const std::vector<Vec2>& tiles) {
  if (tiles.empty()) return std::nullopt;
  std::vector<Cube*> exact;
  for (Vec2 p : tiles) {
    Cube* c = CellAt(board, p);
    // Over a full cell the piece goes back, whatever is close by.
    if (c && c->type != CUBE_TYPE::ZERO) return std::nullopt;
    if (c) exact.push_back(c);
  }
  if (exact.size() == tiles.size()) return exact;

  // Shift the whole piece so that its first tile sits on a cell's centre;
  // the nearest shift under which every tile lands on an empty cell wins.
  std::optional<std::vector<Cube*>> best;
  float bestDistance = kFar, runnerUp = kFar;
  for (auto& ref : board) {
    Cube* first = ref.get();
    if (!first || first->type != CUBE_TYPE::ZERO) continue;
    const Vec2 shift = first->HitArea().center() - tiles[0];
    std::vector<Cube*> cells;
    float distance = 0;
    for (Vec2 p : tiles) {
      Cube* c = CellAt(board, p + shift);
      if (!c || c->type != CUBE_TYPE::ZERO) break;
      distance = std::max(distance, DistanceTo(c->HitArea(), p));
      cells.push_back(c);
    }
    if (cells.size() != tiles.size() || distance > kSnap) continue;
    if (distance < bestDistance) {
      runnerUp = bestDistance;
      bestDistance = distance;
      best = std::move(cells);
    } else if (distance < runnerUp) {
      runnerUp = distance;
    }
  }
  if (!best || runnerUp - bestDistance < kTie) return std::nullopt;
  return best;
}

Cube* ForBomb(const Cells& board, Vec2 at) {
  if (Cube* c = CellAt(board, at)) return c;
  Cube* best = nullptr;
  float bestDistance = kFar, runnerUp = kFar;
  for (auto& ref : board) {
    Cube* c = ref.get();
    if (!c) continue;
    const float d = DistanceTo(c->HitArea(), at);
    if (d > kSnap) continue;
    if (d < bestDistance) {
      runnerUp = bestDistance;
      bestDistance = d;
      best = c;
    } else if (d < runnerUp) {
      runnerUp = d;
    }
  }
  return best && runnerUp - bestDistance >= kTie ? best : nullptr;
}

}  // namespace landing
