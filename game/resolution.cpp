// The drop resolution of the game controller: one pass at a time, each merge
// applied through the board rules and followed by its animation, because a
// bomb, a status change or the clock can act between passes.
#include <algorithm>
#include <string>

#include "board/explosion.h"
#include "board/scoring.h"
#include "economy/sound_mng.h"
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

tessoro::board::DropScore DropState(const GameMng& g) {
  tessoro::board::DropScore s;
  s.score = g.score;
  s.oneDropScore = g.oneDropScore;
  s.generateNewCubesOneDrop = g.generateNewCubesOneDrop;
  s.merged = g.merged;
  s.lastCombinedCubeType = g.lastCombinedCubeType;
  s.maxType = g.maxType;
  return s;
}

void SetDropState(GameMng& g, const tessoro::board::DropScore& s) {
  g.score = s.score;
  g.oneDropScore = s.oneDropScore;
  g.generateNewCubesOneDrop = s.generateNewCubesOneDrop;
  g.merged = s.merged;
  g.lastCombinedCubeType = s.lastCombinedCubeType;
  g.maxType = s.maxType;
}

int IndexOf(const Cube& c) {
  return GameMng::CoordinateToCubeListIndex(static_cast<int>(c.coordinate.x), static_cast<int>(c.coordinate.y));
}

}  // namespace

void GameMng::StartDropResolution() { resolution_ = StartRoutine(DoCalculate()); }

bool GameMng::resolving() const { return resolution_ != 0 && RoutineRunning(resolution_); }

void GameMng::StopResolution() {
  if (resolution_) StopRoutine(resolution_);
  if (explosion_) StopRoutine(explosion_);
  resolution_ = explosion_ = 0;
}

std::vector<GameMng::CubeRef> GameMng::CheckCanGenerateNewCube(Cube* cube) {
  std::vector<CubeRef> out;
  if (!cube || cubeList.size() != 25) return out;
  for (int i : tessoro::board::CheckCanGenerateNewCube(BoardValues(), IndexOf(*cube))) out.push_back(cubeList[i]);
  return out;
}

Routine GameMng::DoCalculate() {
  if (gameMode == GAME_MODE::Invisible) CubesTurnToNormal();
  bool generateNewCube = false;
  // Walk by index: the queue is not changed during a pass.
  for (std::size_t i = 0; i < waitingProcessCubeList.size(); ++i) {
    if (generateNewCube) break;
    Cube* cube = waitingProcessCubeList[i].get();
    if (!cube || cube->type == CUBE_TYPE::ZERO) continue;
    std::vector<CubeRef> needToBeConvert = CheckCanGenerateNewCube(cube);
    if (needToBeConvert.size() <= 2) continue;
    CubeRef cubeScript = waitingProcessCubeList[i];
    const CUBE_TYPE originType = cube->type;
    doingGenerateNewCubeAnim = true;
    DoGenerateNewCubeAnim(needToBeConvert);
    log::Debug("等待生成动画结束....");
    co_await WaitUntil{[this] { return !doingGenerateNewCubeAnim; }};
    log::Debug("生成动画已结束");
    generateNewCube = true;
    auto s = DropState(*this);
    const int32_t bookedBefore = s.oneDropScore;
    const bool explodes = tessoro::board::BookMerge(s, originType, static_cast<int>(needToBeConvert.size()));
    SetDropState(*this, s);
    // Each booking rises from the cell it merged into.
    if (Moments* m = Moments::instance.get(); m && s.oneDropScore > bookedBefore)
      if (Cube* at = cubeScript.get()) m->Points(at->object().position(), s.oneDropScore - bookedBefore);
    if (explodes) {
      doingExplodeAnim = true;
      explosion_ = StartRoutine(DoExplodeAnim(cubeScript));
      co_await WaitUntil{[this] { return !doingExplodeAnim; }};
    }
  }
  if (generateNewCube) {
    resolution_ = StartRoutine(DoCalculate());
    co_return;
  }
  waitingProcessCubeList.clear();
  lastCombinedCubeType = CUBE_TYPE::ZERO;
  RefreshGamingScoreView(false);
  log::Debug("drop resolved");
  if (gameMode == GAME_MODE::Invisible) {
    co_await WaitRealSeconds{1};
    CubesTurnInvisible();
  }
  if (CheckGameOver()) ShowAdditionalCoinsView();
  else GenerateNextCube();
}

void GameMng::DoGenerateNewCubeAnim(std::vector<CubeRef>& needToDoAnimCubes) {
  if (needToDoAnimCubes.empty()) return;
  CubeRef targetRef = needToDoAnimCubes.front();
  needToDoAnimCubes.erase(needToDoAnimCubes.begin());
  Cube* target = targetRef.get();
  if (!target) return;
  const CUBE_TYPE v = target->type;
  const int n = generateNewCubesOneDrop;
  if (n >= 0 && n <= 6) PlaySound(static_cast<int>(SoundEffectType::MERGE1) + n);
  if (v <= CUBE_TYPE::SIX)
    target->Generate(CUBE_GENERATE_MODE::COMBINED, static_cast<CUBE_TYPE>(static_cast<int>(v) + 1), -1);
  if (Object* bg = target->bg.get()) {
    // The cell pops: it dips while the group flows in, then grows back.
    bg->SetLocalScale({0.82f, 0.82f, 1});
    auto self = ref(this);
    scene().tweens().Scale(*bg, {1, 1, 1}, 0.25).Delay(0.25).OnComplete([self, targetRef] {
      if (GameMng* g = self.get()) g->CombineGenerateEnd(targetRef.get());
    });
  }
  std::vector<std::pair<std::string, ObjectRef>> placed;
  for (auto& ref : needToDoAnimCubes) {
    Cube* c = ref.get();
    if (!c) continue;
    PlaceConnectors(target, c, placed);
    c->Generate(CUBE_GENERATE_MODE::BACKGROUND, CUBE_TYPE::ZERO, -1);
  }
  needToDoAnimCubes.insert(needToDoAnimCubes.begin(), targetRef);
}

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

void GameMng::CombineGenerateEnd(Cube* cube) {
  doingGenerateNewCubeAnim = false;
  if (cube) combinedCubeList.push_back(cube->ref(cube));
}

void GameMng::RefreshGamingScoreView(bool explode) {
  auto s = DropState(*this);
  tessoro::board::RefreshGamingScoreView(s, explode);
  SetDropState(*this, s);
}

Routine GameMng::DoExplodeAnim(CubeRef cube) {
  PlaySound(static_cast<int>(SoundEffectType::BOMB));
  co_await NextFrame{};
  DoExplosion(cube.get());
}

void GameMng::DoExplosion(Cube* cube) {
  if (!cube || cubeList.size() != 25) return;
  const int centre = IndexOf(*cube);
  for (int i : tessoro::board::ExplosionBlock(centre)) {
    Cube* c = cubeList[i].get();
    if (!c || c->type == CUBE_TYPE::ZERO) continue;
    if (explodeAnimPrefab)
      if (Object* fx = engine().Instantiate(*explodeAnimPrefab)) fx->SetPosition(c->object().position());
    if (c != cube) {
      auto s = DropState(*this);
      tessoro::board::CollectPoints(s, static_cast<int32_t>(c->type));
      SetDropState(*this, s);
    }
    c->Generate(CUBE_GENERATE_MODE::EXPLODE, CUBE_TYPE::ZERO, -1);
  }
  RefreshGamingScoreView(true);
}
