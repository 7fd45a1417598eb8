// Sale amounts in minor units: truncated toward zero, but a price that is a
// whole number of cents stays that number although a double cannot hold it.
#include <gtest/gtest.h>

#include "services/purchaser.h"

namespace {

struct PriceCase {
  double price;
  int64_t minor;
};

TEST(StorePrice, MinorUnitsTruncateButKeepWholeCents) {
  const PriceCase cases[] = {
      {0.99, 99}, {1.99, 199}, {1.999, 199}, {0.29, 29},   {1.15, 115},      {9.95, 995},
      {4.35, 435}, {0, 0},     {1.9949, 199}, {12.5, 1250}, {99999.99, 9999999},
  };
  for (const auto& c : cases) EXPECT_EQ(Common::Purchaser::PriceInMinorUnits(c.price), c.minor) << c.price;
}

}  // namespace
