// Work that must not hold up a frame (decoding a scene's images and sounds)
// handed to a runner: on a few threads where the platform has them, or in a
// slice of each frame on the main loop where it has none (a browser page
// without cross-origin isolation cannot start threads). Both run the same
// batch the same way; only where and when differ.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <thread>

namespace tessoro::platform {

// `first` runs alone (false ends the batch there, its fault already kept by
// it), then job(i) for every i below count in any order and on any of the
// runner's threads, then `last` with how many threads shared the jobs.
struct JobBatch {
  std::function<bool()> first;
  std::size_t count = 0;
  std::function<void(std::size_t)> job;
  std::function<void(unsigned threads)> last;
};

class BackgroundJobs {
 public:
  virtual ~BackgroundJobs() = default;
  // Starts a batch; one still under way is finished first.
  virtual void Start(JobBatch batch) = 0;
  // Once a frame, on the main thread: a runner without threads works here.
  virtual void Pump() = 0;
  // Returns once the batch under way, if any, has ended.
  virtual void Wait() = 0;
};

// A worker thread that runs `first`, then shares the jobs with up to
// maxThreads - 1 helpers. `threadExit` runs at the end of every thread it
// made (a library's per-thread state to free).
class ThreadedJobs final : public BackgroundJobs {
 public:
  explicit ThreadedJobs(std::function<void()> threadExit = {}, unsigned maxThreads = 4);
  ~ThreadedJobs() override;
  void Start(JobBatch batch) override;
  void Pump() override {}
  void Wait() override;

 private:
  std::function<void()> threadExit_;
  unsigned maxThreads_;
  std::thread worker_;
};

// The batch on the main thread, a slice of each frame: Pump runs jobs until
// `slice` seconds of `now` have gone, and at least one, so a load always
// moves on and always ends.
class CooperativeJobs final : public BackgroundJobs {
 public:
  CooperativeJobs(std::function<double()> now, double slice);
  ~CooperativeJobs() override;
  void Start(JobBatch batch) override;
  void Pump() override;
  void Wait() override;

 private:
  // One step of the batch; false once it has ended.
  bool Step();

  std::function<double()> now_;
  double slice_;
  JobBatch batch_;
  bool active_ = false, firstDone_ = false;
  std::size_t next_ = 0;
};

}  // namespace tessoro::platform
