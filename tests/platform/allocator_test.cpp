// Images decoded on the loader's threads and freed on the main thread leave
// no freed memory behind in the allocator.
#include <malloc.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/allocator.h"
#include "platform/render/resources.h"
#include "platform/render/sdl_image_decoder.h"

namespace tessoro::platform {
namespace {

TEST(Allocator, WhatTheLoadersThreadsDecodedIsGivenBackOnceFreed) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator replaces the C library's";
#else
  KeepLargeBlocksOutOfTheHeap();
  const double heldBefore = static_cast<double>(mallinfo2().fordblks);
  {
    Resources res(TESSORO_ASSET_DIR, std::make_shared<SdlImageDecoder>());
    std::string error;
    ASSERT_TRUE(res.LoadManifest(&error)) << error;
    const std::vector<std::string> names = res.SpriteNames();
    ASSERT_GT(names.size(), 20u);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&] {
        for (std::size_t i; (i = next++) < names.size();) {
          std::string e;
          EXPECT_TRUE(res.Decode(names[i], &e)) << e;
        }
      });
    for (auto& t : threads) t.join();
  }  // the decoded pixels are freed here, on this thread
  const double held = static_cast<double>(mallinfo2().fordblks) - heldBefore;
  EXPECT_LT(held / (1 << 20), 4) << "MiB freed but held by the allocator";
#endif
}

}  // namespace
}  // namespace tessoro::platform
