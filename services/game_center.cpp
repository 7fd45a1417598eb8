#include "services/game_center.h"

void GameCenter::PostScoreToLeaderBoard(const std::string&, int32_t) {}
