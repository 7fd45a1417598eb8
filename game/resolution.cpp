// The drop resolution of the game controller. The board's rules find each
// pass's merge, book it and run the explosions; this routine only plays them
// one pass at a time, because a bomb, a status change or the clock can act
// between passes.
#include <algorithm>
#include <string>

#include "board/explosion.h"
#include "board/merge.h"
#include "board/scoring.h"
#include "economy/sound_mng.h"
#include "game/combine_anim.h"
#include "game/cube.h"
#include "game/game_mng.h"
#include "game/moments.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/tween.h"

using namespace tessoro::platform;
using Common::CUBE_GENERATE_MODE;
using Common::CUBE_TYPE;
using Common::SoundEffectType;

namespace {

int IndexOf(const Cube& c) {
  return GameMng::CoordinateToCubeListIndex(static_cast<int>(c.coordinate.x), static_cast<int>(c.coordinate.y));
}

}  // namespace

// The dropped tile must be in waitingProcessCubeList before this call, as SingleCube::OnEndDrag
// sees to. Board, queue and books are recorded before the routine starts, because its passes
// change them; the last pass fills in the other half of the record and sets resolved.
void GameMng::StartDropResolution() {
  lastDrop_.number += 1;
  lastDrop_.before = BoardValues();
  lastDrop_.queue.clear();
  for (const CubeRef& r : waitingProcessCubeList)
    if (const Cube* c = r.get()) lastDrop_.queue.push_back(IndexOf(*c));
  lastDrop_.bookedBefore = booked();
  lastDrop_.resolved = false;
  resolution_ = StartRoutine(DoCalculate());
}

// The id stays set after the last pass has ended, so RoutineRunning has to decide. In Invisible
// mode the second before the tiles hide still counts, and a bomb let go in it is refused.
bool GameMng::resolving() const { return resolution_ != 0 && RoutineRunning(resolution_); }

void GameMng::StopResolution() {
  if (resolution_) StopRoutine(resolution_);
  if (explosion_) StopRoutine(explosion_);
  resolution_ = explosion_ = 0;
}

void GameMng::StopExplosions() {
  if (bomb_) StopRoutine(bomb_);
  bomb_ = 0;
  for (ObjectRef& r : bursts_) {
    Object* o = r.get();
    if (!o) continue;
    // The callback goes first, so that removing the burst cannot report its explosion as done.
    if (auto* burst = o->GetComponent<ExplodeAnim>()) burst->onComplete = nullptr;
    scene().Destroy(o);
  }
  bursts_.clear();
}

// Builds the queue afresh for each pass and skips tiles that are gone. A board without its 25
// cells yields no merge.
std::optional<tessoro::board::Merge> GameMng::NextMerge() const {
  if (cubeList.size() != 25) return std::nullopt;
  std::vector<int> queue;
  for (const CubeRef& r : waitingProcessCubeList)
    if (const Cube* c = r.get()) queue.push_back(IndexOf(*c));
  return tessoro::board::FindMerge(BoardValues(), queue);
}

// Plays one pass. With a merge it animates, books, explodes if the booking says so, and starts
// itself again; without one it closes the drop. A drop with two merges thus takes three routines:
// two that merge and one that finds nothing.
Routine GameMng::DoCalculate() {
  if (gameMode == GAME_MODE::Invisible) CubesTurnToNormal();
  if (const std::optional<tessoro::board::Merge> merge = NextMerge()) {
    const CubeRef at = cubeList[static_cast<std::size_t>(merge->target)];
    // Raised before the wait, which would otherwise end at once; CombineGenerateEnd lowers it.
    doingGenerateNewCubeAnim = true;
    DoGenerateNewCubeAnim(*merge);
    log::Debug("等待生成动画结束....");
    co_await WaitUntil{[this] { return !doingGenerateNewCubeAnim; }};
    log::Debug("生成动画已结束");
    // Read before BookMerge so that the difference is this merge's share alone: 30 before and 75
    // after show 45.
    const int32_t bookedBefore = oneDropScore;
    const bool explodes = tessoro::board::BookMerge(booked(), merge->originType, static_cast<int>(merge->group.size()));
    // Each booking rises from the cell it merged into.
    if (Moments* m = Moments::instance.get(); m && oneDropScore > bookedBefore)
      if (Cube* c = at.get()) m->Points(c->object().position(), oneDropScore - bookedBefore);
    if (explodes) {
      const auto done = std::make_shared<bool>(false);
      explosion_ = StartRoutine(DoExplodeAnim(at, done));
      // The wait holds a plain pointer: the routine's frame keeps `done`
      // alive, and a temporary that owns a shared_ptr in a co_await is
      // destroyed twice by GCC 12.
      const bool* exploded = done.get();
      co_await WaitUntil{[exploded] { return *exploded; }};
    }
    // resolution_ moves on to the next pass before this routine returns, so resolving() and
    // StopResolution act on the pass under way.
    resolution_ = StartRoutine(DoCalculate());
    co_return;
  }
  waitingProcessCubeList.clear();
  tessoro::board::ResolveDrop(booked());
  lastDrop_.after = BoardValues();
  lastDrop_.bookedAfter = booked();
  lastDrop_.resolved = true;
  log::Debug("drop resolved");
  if (gameMode == GAME_MODE::Invisible) {
    co_await WaitRealSeconds{1};
    CubesTurnInvisible();
  }
  if (CheckGameOver()) ShowAdditionalCoinsView();
  else GenerateNextCube();
}

void GameMng::DoGenerateNewCubeAnim(const tessoro::board::Merge& merge) {
  Cube* target = cubeList[static_cast<std::size_t>(merge.target)].get();
  if (!target) return;
  tessoro::board::Values after = BoardValues();
  tessoro::board::ApplyMerge(after, merge.group);
  const int n = generateNewCubesOneDrop;
  // Counts on seven neighbouring sounds from MERGE1: n = 0 plays MERGE1 itself, n = 6 the sixth
  // after it, and later merges play none.
  if (n >= 0 && n <= 6) PlaySound(static_cast<int>(SoundEffectType::MERGE1) + n);
  const CUBE_TYPE grown = after[static_cast<std::size_t>(merge.target)];
  if (grown != target->type) target->Generate(CUBE_GENERATE_MODE::COMBINED, grown, -1);
  if (Object* bg = target->bg.get()) {
    // The cell pops: it dips while the group flows in, then grows back.
    bg->SetLocalScale({0.82f, 0.82f, 1});
    // The tween may outlive the controller or the tile, so it holds references and looks both up
    // at its end.
    auto self = ref(this);
    CubeRef targetRef = target->ref(target);
    scene().tweens().Scale(*bg, {1, 1, 1}, 0.25).Delay(0.25).OnComplete([self, targetRef] {
      if (GameMng* g = self.get()) g->CombineGenerateEnd(targetRef.get());
    });
  }
  // The absorbed cells flow into the target: each leaves a connector and empties.
  std::vector<std::pair<std::string, ObjectRef>> placed;
  // Starts at 1 because the group's first entry is the target itself. The placed list carries over
  // from cell to cell, so each connector can be fitted to those before it.
  for (std::size_t i = 1; i < merge.group.size(); ++i) {
    Cube* c = cubeList[static_cast<std::size_t>(merge.group[i])].get();
    if (!c) continue;
    PlaceConnectors(target, c, placed);
    c->Generate(CUBE_GENERATE_MODE::BACKGROUND, after[static_cast<std::size_t>(merge.group[i])], -1);
  }
}

// Chooses a connector by the absorbed cell's offset from the target. A cell two away in a straight
// line gets the two-cell piece, and a nearer cell on that side then gets none of its own. Offsets
// outside the cases, such as dx = -2 with dy = -1, place nothing.
void GameMng::PlaceConnectors(Cube* target, Cube* absorbed, std::vector<std::pair<std::string, ObjectRef>>& placed) {
  const int dx = static_cast<int>(absorbed->coordinate.x - target->coordinate.x);
  const int dy = static_cast<int>(absorbed->coordinate.y - target->coordinate.y);
  auto exists = [&](const char* name) {
    return std::any_of(placed.begin(), placed.end(), [&](auto& p) { return p.first == name; });
  };
  auto find = [&](const char* name) -> Object* {
    for (auto& [n, o] : placed)
      if (n == name) return o.get();
    return nullptr;
  };
  auto turn = [&](const char* name, float angle) {
    if (Object* o = find(name)) o->SetRotation(angle);
  };
  const Vec3 at = absorbed->object().position();
  // onTop: the angle adds to the template's own rotation; otherwise it is the whole rotation.
  auto place = [&](const char* name, const TemplatePtr& t, float angle, Vec2 nudge, bool onTop) {
    // A missing template leaves no entry in placed, so exists() answers only for connectors that
    // were really made.
    if (!t) return;
    Object* o = engine().Instantiate(*t);
    if (!o) return;
    if (onTop) o->SetRotation(o->rotation() + angle);
    else o->SetRotation(angle);
    o->SetPosition({at.x + nudge.x, at.y + nudge.y, 0});
    placed.emplace_back(name, o->ref());
  };
  const Vec2 up{0, 0.1f}, left{-0.1f, 0}, down{0, -0.1f}, right{0.1f, 0};
  const auto& one = oneCombineAnimPrefab;
  const auto& two = twoCombineAnimPrefab;
  if (dx == 0 && dy == 2) place("two-up", two, 0, up, true);
  else if (dx == -2 && dy == 0) place("two-left", two, 90, left, true);
  else if (dx == 0 && dy == -2) place("two-down", two, 180, down, true);
  else if (dx == 2 && dy == 0) place("two-right", two, -90, right, true);
  else if (dx == 0 && dy == 1 && !exists("two-up")) {
    place("one-up", one, 0, up, true);
    turn("one-up-left", 90);
    turn("one-up-right", -90);
  } else if (dx == -1 && dy == 0 && !exists("two-left")) {
    place("one-left", one, 90, left, true);
    turn("one-up-left", 0);
    turn("one-down-left", 180);
  } else if (dx == 0 && dy == -1 && !exists("two-down")) {
    place("one-down", one, 180, down, true);
    turn("one-down-right", -90);
    turn("one-down-left", 90);
  } else if (dx == 1 && dy == 0 && !exists("two-right")) {
    place("one-right", one, -90, right, true);
    turn("one-down-right", 180);
    turn("one-up-right", 0);
  } else if (dx == -1 && dy == -1 && !exists("two-left") && !exists("two-down")) {
    // Side and corner may come in either order. With one-left in place the corner gets 180 at
    // once; if the corner comes first it gets 90, and the later one-left turns it to 180.
    if (exists("one-left")) place("one-down-left", one, 180, down, false);
    else place("one-down-left", one, 90, left, false);
  } else if (dx == -1 && dy == 1 && !exists("two-left") && !exists("two-up")) {
    if (exists("one-left")) place("one-up-left", one, 0, up, false);
    else place("one-up-left", one, 90, left, false);
  } else if (dx == 1 && dy == -1 && !exists("two-right") && !exists("two-down")) {
    if (exists("one-right")) place("one-down-right", one, 180, down, false);
    else place("one-down-right", one, -90, right, false);
  } else if (dx == 1 && dy == 1 && !exists("two-right") && !exists("two-up")) {
    if (exists("one-right")) place("one-up-right", one, 0, up, false);
    else place("one-up-right", one, -90, right, false);
  }
}

// The flag drops before the null check, so the wait in DoCalculate ends even if the tile is gone.
void GameMng::CombineGenerateEnd(Cube* cube) {
  doingGenerateNewCubeAnim = false;
  if (cube) combinedCubeList.push_back(cube->ref(cube));
}

void GameMng::RefreshGamingScoreView(bool explode) { tessoro::board::RefreshGamingScoreView(booked(), explode); }

// Nothing waits for a bomb, so its flag is not kept here. DragBombBtn::OnEndDrag checks the price
// and the moment before it calls this.
void GameMng::Bomb(CubeRef centre) { bomb_ = StartRoutine(DoExplodeAnim(std::move(centre), std::make_shared<bool>(false))); }

// Takes both arguments by value because they must last past the one-frame wait; the tile is looked
// up only after it.
Routine GameMng::DoExplodeAnim(CubeRef cube, std::shared_ptr<bool> done) {
  PlaySound(static_cast<int>(SoundEffectType::BOMB));
  co_await NextFrame{};
  DoExplosion(cube.get(), done);
}

// Explode works on a copy of the values and returns the indexes of the emptied cells; each of
// those tiles then takes its new value from the copy.
void GameMng::DoExplosion(Cube* cube, const std::shared_ptr<bool>& done) {
  if (!cube || cubeList.size() != 25) return;
  tessoro::board::Values values = BoardValues();
  const std::vector<int> emptied = tessoro::board::Explode(values, booked(), IndexOf(*cube));
  std::erase_if(bursts_, [](const ObjectRef& r) { return !r.get(); });
  bool bursting = false;
  for (int i : emptied) {
    Cube* c = cubeList[static_cast<std::size_t>(i)].get();
    if (!c) continue;
    if (explodeAnimPrefab)
      if (Object* fx = engine().Instantiate(*explodeAnimPrefab)) {
        fx->SetPosition(c->object().position());
        if (auto* burst = fx->GetComponent<ExplodeAnim>()) {
          // The bursts share one flag, so the first to finish ends the wait. Each callback owns a
          // share of it, which keeps the flag alive if the waiting routine is stopped.
          burst->onComplete = [done] { *done = true; };
          bursting = true;
        }
        bursts_.push_back(fx->ref());
      }
    c->Generate(CUBE_GENERATE_MODE::EXPLODE, values[static_cast<std::size_t>(i)], -1);
  }
  // Nothing plays, so nothing is waited for.
  if (!bursting) *done = true;
}
