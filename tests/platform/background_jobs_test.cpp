// The runners a scene load decodes on: a few threads, or slices of the
// frames on the main loop where there are no threads. Both must run the same
// batch the same way; the one without threads must do its work only inside
// the frames, a bounded slice each, and still always end.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_test_support.h"
#include "platform/audio/null_audio.h"
#include "platform/core/background_jobs.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/render/resources.h"

namespace tessoro::platform {
namespace {

using testing::ScratchDir;

// What a batch did, in the order it happened.
struct Trace {
  std::mutex m;
  std::vector<std::string> events;
  std::vector<int> runs;  // how often each job ran
  unsigned threads = 0;
  void Add(std::string e) {
    std::lock_guard lock(m);
    events.push_back(std::move(e));
  }
};

JobBatch Traced(Trace& t, std::size_t count, bool firstSucceeds) {
  t.runs.assign(count, 0);
  JobBatch b;
  b.first = [&t, firstSucceeds] {
    t.Add("first");
    return firstSucceeds;
  };
  b.count = count;
  b.job = [&t](std::size_t i) {
    {
      std::lock_guard lock(t.m);
      ++t.runs[i];
    }
    t.Add("job");
  };
  b.last = [&t](unsigned threads) {
    t.threads = threads;
    t.Add("last");
  };
  return b;
}

TEST(BackgroundJobs, BothRunnersRunFirstThenEveryJobOnceThenLastAndStopAtAFailedFirst) {
  struct Runner {
    const char* name;
    std::function<std::unique_ptr<BackgroundJobs>()> make;
  };
  const Runner runners[] = {
      {"threads", [] { return std::make_unique<ThreadedJobs>(); }},
      {"main loop", [] { return std::make_unique<CooperativeJobs>([] { return 0.0; }, 0.0); }},
  };
  for (const Runner& r : runners) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{37}}) {
      SCOPED_TRACE(std::string(r.name) + ", " + std::to_string(count) + " jobs");
      Trace t;
      auto jobs = r.make();
      jobs->Start(Traced(t, count, true));
      // The main loop's runner needs frames; Wait finishes what is left.
      for (int i = 0; i < 5; ++i) jobs->Pump();
      jobs->Wait();
      ASSERT_EQ(t.events.size(), count + 2);
      EXPECT_EQ(t.events.front(), "first");
      EXPECT_EQ(t.events.back(), "last");
      EXPECT_EQ(t.runs, std::vector<int>(count, 1));
      EXPECT_GE(t.threads, 1u);
    }
    SCOPED_TRACE(std::string(r.name) + ", a failed first");
    Trace t;
    auto jobs = r.make();
    jobs->Start(Traced(t, 5, false));
    jobs->Pump();
    jobs->Wait();
    EXPECT_EQ(t.events, std::vector<std::string>{"first"});
    // The runner is free for the next batch.
    Trace again;
    jobs->Start(Traced(again, 2, true));
    jobs->Wait();
    EXPECT_EQ(again.events, (std::vector<std::string>{"first", "job", "job", "last"}));
  }
}

TEST(BackgroundJobs, WithoutThreadsEachPumpWorksOneSliceAndAtLeastOneStep) {
  struct Case {
    double slice, jobSeconds;
    std::vector<std::size_t> stepsPerPump;  // first counts as a step
  };
  const Case cases[] = {
      // Jobs of a second in slices of 2.5: a slice ends with the step that
      // crosses it.
      {2.5, 1.0, {4, 3, 3}},
      // A slice shorter than any job still takes one step a frame.
      {0.0, 1.0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {0.5, 1.0, {2, 1, 1, 1, 1, 1, 1, 1, 1}},
      // Jobs that take no time all run in the first frame.
      {0.1, 0.0, {10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("slice " + std::to_string(c.slice) + ", jobs of " + std::to_string(c.jobSeconds));
    double now = 0;
    CooperativeJobs jobs([&now] { return now; }, c.slice);
    Trace t;
    JobBatch b = Traced(t, 9, true);
    auto job = b.job;
    b.job = [&now, job, &c](std::size_t i) {
      job(i);
      now += c.jobSeconds;
    };
    EXPECT_TRUE(t.events.empty());
    jobs.Start(std::move(b));
    EXPECT_TRUE(t.events.empty()) << "work ran outside a frame";
    std::vector<std::size_t> steps;
    std::size_t before = 0;
    while (t.events.empty() || t.events.back() != "last") {
      ASSERT_LT(steps.size(), 20u) << "the batch never ended";
      jobs.Pump();
      // `last` ends the step of the final job: it is no step of its own.
      const std::size_t seen = t.events.size() - (t.events.back() == "last" ? 1 : 0);
      steps.push_back(seen - before);
      before = seen;
    }
    EXPECT_EQ(steps, c.stepsPerPump);
  }
}

TEST(BackgroundJobs, AnEngineWithoutThreadsLoadsASceneInItsFramesOnlyAndActivatesIt) {
  struct Case {
    const char* name;
    const char* scene;
    bool loads;
  };
  const Case cases[] = {
      {"a scene that loads", R"({"objects": [{"name": "Made"}]})", true},
      {"a scene refused as it is read", R"({"objects": "none"})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir data;
    testing::WriteFile(data / "next.json", c.scene);
    EngineConfig config = testing::Config(data.path());
    config.images = nullptr;
    config.fonts = nullptr;
    config.audioBackend = [] { return std::make_unique<NullAudio>(); };
    // An absolute name stands for itself, not a file below the assets.
    config.buildScenes = {(data / "next.json").string()};
    config.jobs = [] { return std::make_unique<CooperativeJobs>([] { return 0.0; }, 0.0); };
    Engine engine(config);
    const std::size_t jobs = engine.resources().SpriteNames().size() + engine.audio().ClipNames().size();
    ASSERT_GT(jobs, 10u);
    auto load = engine.LoadSceneAsync(0);
    load->allowSceneActivation = true;
    EXPECT_EQ(load->progress(), 0.f) << "work ran outside a frame";
    std::size_t frames = 0;
    float last = 0;
    while (!load->isDone() && frames < 10 * jobs) {
      engine.Frame(1.0 / 60);
      ++frames;
      if (!load->isDone() && c.loads) {
        EXPECT_GT(load->progress(), last) << "frame " << frames << " moved nothing";
        last = load->progress();
      }
    }
    ASSERT_TRUE(load->isDone());
    if (c.loads) {
      // One step a frame: the scene read, then each image and sound.
      EXPECT_EQ(frames, jobs + 1);
      EXPECT_EQ(load->error(), "");
      EXPECT_NE(engine.scene().Find("Made"), nullptr);
    } else {
      EXPECT_EQ(frames, 1u);
      EXPECT_NE(load->error().find("next.json"), std::string::npos) << load->error();
    }
  }
}

}  // namespace
}  // namespace tessoro::platform
