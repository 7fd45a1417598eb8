#include "board/scoring.h"

#include <algorithm>

#include "board/saturating_int.h"

namespace tessoro::board {

using Common::CUBE_TYPE;

bool CheckCanExplode(CUBE_TYPE originType) { return originType == CUBE_TYPE::SEVEN; }

void RefreshGamingScoreView(DropScore& s, bool explode) {
  const int32_t multiplier = explode ? 1 : s.generateNewCubesOneDrop;
  s.score = SatAdd(s.score, SatMul(s.oneDropScore, multiplier));
  s.generateNewCubesOneDrop = 0;
  s.oneDropScore = 0;
  // An explosion ends the chain it banked: a later merge of another value in
  // the same drop starts a new one instead of banking it times zero.
  if (explode) s.lastCombinedCubeType = CUBE_TYPE::ZERO;
}

void CollectPoints(DropScore& s, int32_t points) {
  s.oneDropScore = SatAdd(s.oneDropScore, points);
}

bool BookMerge(DropScore& s, CUBE_TYPE originType, int groupSize) {
  s.merged = SatAdd(s.merged, 1);
  CollectPoints(s, SatMul(static_cast<int32_t>(originType), groupSize));

  // A chain that changes value banks what it has, this merge's points included.
  if (s.lastCombinedCubeType != CUBE_TYPE::ZERO && s.lastCombinedCubeType != originType) {
    s.score = SatAdd(s.score, SatMul(s.oneDropScore, s.generateNewCubesOneDrop));
    s.generateNewCubesOneDrop = 0;
    s.oneDropScore = 0;
    s.lastCombinedCubeType = CUBE_TYPE::ZERO;
  }

  s.generateNewCubesOneDrop = SatAdd(s.generateNewCubesOneDrop, 1);

  if (CheckCanExplode(originType)) {
    RefreshGamingScoreView(s, false);
    return true;
  }

  const auto produced = static_cast<CUBE_TYPE>(static_cast<int32_t>(originType) + 1);
  s.maxType = std::max(s.maxType, produced);
  s.lastCombinedCubeType = produced;
  return false;
}

void ResolveDrop(DropScore& s) {
  s.lastCombinedCubeType = CUBE_TYPE::ZERO;
  RefreshGamingScoreView(s, false);
}

void BankCutShortDrop(DropScore& s) {
  if (s.oneDropScore != 0) RefreshGamingScoreView(s, false);
  s.lastCombinedCubeType = CUBE_TYPE::ZERO;
}

}  // namespace tessoro::board
