// Booking of a drop's points: each merge collects value x cells, and the
// collected points are banked into the score times the number of merges in
// the chain so far.
#pragma once

#include <cstdint>

#include "board/types.h"

namespace tessoro::board {

struct DropScore {
  int32_t score = 0;
  int32_t oneDropScore = 0;             // points collected since the last banking
  int32_t generateNewCubesOneDrop = 0;  // merges counted since the last banking
  int32_t merged = 0;                   // merges in this game
  Common::CUBE_TYPE lastCombinedCubeType = Common::CUBE_TYPE::ZERO;  // ZERO: none since banking
  Common::CUBE_TYPE maxType = Common::CUBE_TYPE::TWO;  // highest value a new tile may get
};

// True when a merging group of this value explodes instead of growing.
bool CheckCanExplode(Common::CUBE_TYPE originType);

// Banks the collected points: times 1 for an explosion, otherwise times the
// merges counted; then both counters restart, and an explosion also ends
// the chain (lastCombinedCubeType is ZERO again).
void RefreshGamingScoreView(DropScore& s, bool explode);

// Books one merge of groupSize cells of originType. Returns true when the
// group explodes; the chain's points are then already banked and the caller
// runs the explosion next. Otherwise raises maxType to the produced value.
bool BookMerge(DropScore& s, Common::CUBE_TYPE originType, int groupSize);

// Adds points to the collected drop points.
void CollectPoints(DropScore& s, int32_t points);

// The banking when a drop has nothing more to merge.
void ResolveDrop(DropScore& s);

// The banking of a drop that the game's end cut short: points collected so
// far are banked times the merges counted so far; the chain ends. Counters
// with no points pending are left as they are.
void BankCutShortDrop(DropScore& s);

}  // namespace tessoro::board
