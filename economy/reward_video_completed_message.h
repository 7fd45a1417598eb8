// The message of a finished rewarded video. The reward flow calls the
// controller directly; nothing sends this message.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/core/message.h"

enum class REWARD_VIDEO_STATE : int32_t { COMPLETED = 0, SKIPPED = 1, FAILED = 2 };

namespace QMXFramework::Advertisment::Messages {

struct RewardVideoCompletedMessage : tessoro::platform::Message {
  RewardVideoCompletedMessage(std::string placement, REWARD_VIDEO_STATE state)
      : m_placement(std::move(placement)), m_State(state) {}
  std::string m_placement;
  REWARD_VIDEO_STATE m_State;
};

}  // namespace QMXFramework::Advertisment::Messages
