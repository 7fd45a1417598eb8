/*
 * Runs a batch in order: `first`, the numbered jobs, then `last`. ThreadedJobs gives the whole
 * batch to one worker, which shares the jobs with helpers; CooperativeJobs keeps it in members and
 * moves it on by Step, called from Pump within a time slice or from Wait to the end. In both,
 * Start and the destructor wait for the batch before, so the runner's state serves one batch at a
 * time.
 */
#include "platform/core/background_jobs.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

namespace tessoro::platform {

ThreadedJobs::ThreadedJobs(std::function<void()> threadExit, unsigned maxThreads)
    : threadExit_(std::move(threadExit)), maxThreads_(std::max(1u, maxThreads)) {}

ThreadedJobs::~ThreadedJobs() { Wait(); }

void ThreadedJobs::Wait() {
  if (worker_.joinable()) worker_.join();
}

void ThreadedJobs::Start(JobBatch batch) {
  Wait();
  worker_ = std::thread([this, batch = std::move(batch)] {
    struct AtExit {
      const std::function<void()>& f;
      ~AtExit() {
        if (f) f();
      }
    } atExit{threadExit_};
    if (batch.first && !batch.first()) return;
    // hardware_concurrency may give 0 when unknown, which the clamp makes 1. With 8 cores and
    // maxThreads_ 4 it gives 4: this worker and three helpers.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, maxThreads_);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
      for (std::size_t i; (i = next++) < batch.count;) batch.job(i);
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads && t < batch.count; ++t)
      helpers.emplace_back([&] {
        const AtExit helperExit{threadExit_};
        work();
      });
    work();
    // Joined before `last`, so every job has ended and the locals the helpers hold by reference
    // outlive them.
    for (auto& t : helpers) t.join();
    if (batch.last) batch.last(threads);
  });
}

CooperativeJobs::CooperativeJobs(std::function<double()> now, double slice) : now_(std::move(now)), slice_(slice) {}

CooperativeJobs::~CooperativeJobs() { Wait(); }

void CooperativeJobs::Start(JobBatch batch) {
  Wait();
  batch_ = std::move(batch);
  active_ = true;
  firstDone_ = false;
  next_ = 0;
}

bool CooperativeJobs::Step() {
  if (!active_) return false;
  if (!firstDone_) {
    firstDone_ = true;
    if (batch_.first && !batch_.first()) {
      active_ = false;
      return false;
    }
  } else if (next_ < batch_.count) {
    batch_.job(next_++);
  }
  if (next_ < batch_.count) return true;
  // Ended before `last` runs: what it calls may start the next batch.
  active_ = false;
  // Moved to a local because a Start inside `last` overwrites batch_ while `last` is running.
  const auto last = std::move(batch_.last);
  if (last) last(1);
  return false;
}

void CooperativeJobs::Pump() {
  if (!active_) return;
  const double started = now_();
  while (Step() && now_() - started < slice_) {
  }
}

void CooperativeJobs::Wait() {
  while (Step()) {
  }
}

}  // namespace tessoro::platform
