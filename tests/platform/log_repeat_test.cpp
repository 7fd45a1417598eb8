// A line logged again and again is written once, then counted.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/log.h"
#include "platform/store/log_file.h"
#include "service_test_support.h"

namespace tessoro::platform {
namespace {

// Of the 60 equal lines the first is written and the other 59 are held back as a count. The count
// is written when a different line arrives, so it must stand before "something else".
TEST(LogRepeats, ARepeatedLineIsWrittenOnceAndCountedWhenAnotherComes) {
  testing::ScratchDir dir;
  const auto file = dir.path() / "game.log";
  log::OpenFile(file);
  int captured = 0;
  log::SetCapture([&](log::Level, std::string_view m) { captured += m == "polled" ? 1 : 0; });
  for (int i = 0; i < 60; ++i) log::Debug("polled");
  log::Info("something else");
  // A different line came in between, so this one is written in full again. "polled" therefore
  // stands in the file twice, while the capture hears 60 + 1 = 61.
  log::Debug("polled");
  log::SetCapture({});
  log::Close();
  const std::string text = testing::ReadFile(file);
  std::size_t polled = 0;
  for (auto at = text.find("polled"); at != std::string::npos; at = text.find("polled", at + 1)) ++polled;
  EXPECT_EQ(polled, 2u) << text;
  EXPECT_NE(text.find("(the line before, 59 times more)"), std::string::npos) << text;
  EXPECT_LT(text.find("59 times more"), text.find("something else"));
  // Whoever listens still hears every line.
  EXPECT_EQ(captured, 61);
}

}  // namespace
}  // namespace tessoro::platform
