// The one seedable random source of the game: integers in [a, b) and fractions
// in [0, 1] with both ends included.
#pragma once

#include <cstdint>
#include <random>

namespace tessoro::platform {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) : gen_(seed) {}
  void Seed(std::uint64_t seed) { gen_.seed(seed); }

  // Integer in [a, b); a when the range is empty.
  int Range(int a, int b) {
    if (b <= a) return a;
    std::uniform_int_distribution<std::int64_t> d(a, static_cast<std::int64_t>(b) - 1);
    return static_cast<int>(d(gen_));
  }
  // Fraction in [0, 1], 1 included: 2^24 + 1 equally likely steps.
  float Value() {
    std::uniform_int_distribution<std::uint32_t> d(0, kSteps);
    return static_cast<float>(d(gen_)) / static_cast<float>(kSteps);
  }

 private:
  static constexpr std::uint32_t kSteps = 1u << 24;
  std::mt19937_64 gen_;
};

}  // namespace tessoro::platform
