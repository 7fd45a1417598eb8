// Why a rewarded video is requested, and which amount a bonus label shows.
#pragma once

#include <cstdint>

enum class RewardVideoType : int32_t { None = 0, BonusDouble = 1, GetFreeCoins = 500, ExtraDoubleCoins = 501 };

enum class BonusDialogType : int32_t {
  BonusDialogTypeGamingBonusBtn = 0,
  BonusDialogTypeGamingBonusDialog = 1,
  BonusDialogTypeEndBonusDialogContent = 2,
  BonusDialogTypeEndBonusDialogIcon = 3,
  BonusDialogTypeNotificationDialog = 4,
};
