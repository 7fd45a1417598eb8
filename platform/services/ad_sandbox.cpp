#include "platform/services/ad_sandbox.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/locale/localization.h"
#include "platform/store/file_io.h"
#include "platform/ui/text.h"

namespace tessoro::platform {

struct AdSandbox::Current {
  std::string kind;
  std::function<void()> close;  // close, quit, rate now
  std::function<void()> other;  // skip, keep playing, later
  std::function<void()> fail;   // a video that breaks off with an error
  double videoEnds = 0;
};

namespace {

constexpr int kNoFill = 3;
constexpr int kNotReady = 4;
constexpr int kVideoFailed = 5;

// Runs a callback only while the ad object that registered it exists.
template <class F>
auto Guarded(const std::shared_ptr<bool>& alive, F f) {
  return [w = std::weak_ptr<bool>(alive), f = std::move(f)]() mutable {
    if (w.lock()) f();
  };
}

class SandboxInterstitial : public InterstitialAd {
 public:
  explicit SandboxInterstitial(Ref<AdSandbox> box) : box_(std::move(box)) {}
  void Fill() override { Arrive(false); }
  void Load() override { Arrive(true); }
  void Show() override {
    AdSandbox* box = box_.get();
    if (!box) return;
    if (!ready_) {
      box->Later(0, Guarded(alive_, [this] { if (onError) onError(kNotReady); }));
      return;
    }
    ready_ = false;
    box->Open(box->interstitialView, true);
    auto cur = std::make_shared<AdSandbox::Current>();
    cur->kind = "interstitial";
    cur->close = Guarded(alive_, [this] {
      if (AdSandbox* b = box_.get()) {
        b->Open(b->interstitialView, false);
        b->Later(0, Guarded(alive_, [this] { if (onDismissed) onDismissed(); }));
      }
    });
    box->current = cur;
    box->Later(0, Guarded(alive_, [this] { if (onPresented) onPresented(); }));
  }
  void Release() override { ready_ = false; }

 private:
  void Arrive(bool announce) {
    AdSandbox* box = box_.get();
    if (!box) return;
    box->Later(box->loadSeconds, Guarded(alive_, [this, announce] {
      AdSandbox* b = box_.get();
      if (!b) return;
      if (!b->fill) {
        if (onError) onError(kNoFill);
        return;
      }
      ready_ = true;
      if (announce && onReceived) onReceived();
    }));
  }
  Ref<AdSandbox> box_;
  bool ready_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class SandboxExitAd : public ExitAd {
 public:
  explicit SandboxExitAd(Ref<AdSandbox> box) : box_(std::move(box)) {}
  void Load() override {
    if (AdSandbox* box = box_.get()) box->Later(0, Guarded(alive_, [this] { if (onReceived) onReceived(); }));
  }
  void Show() override {
    AdSandbox* box = box_.get();
    if (!box) return;
    box->Open(box->exitView, true);
    auto cur = std::make_shared<AdSandbox::Current>();
    cur->kind = "exit";
    cur->close = Guarded(alive_, [this] {
      if (AdSandbox* b = box_.get()) {
        b->Open(b->exitView, false);
        b->Later(0, Guarded(alive_, [this] { if (onExit) onExit(); }));
      }
    });
    cur->other = Guarded(alive_, [this] {
      if (AdSandbox* b = box_.get()) {
        b->Open(b->exitView, false);
        b->Later(0, Guarded(alive_, [this] {
          if (onCancelled) onCancelled();
          if (onDismissed) onDismissed();
        }));
      }
    });
    box->current = cur;
    box->Later(0, Guarded(alive_, [this] { if (onPresented) onPresented(); }));
  }

 private:
  Ref<AdSandbox> box_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class SandboxRewardedVideo : public RewardedVideoAd {
 public:
  explicit SandboxRewardedVideo(Ref<AdSandbox> box) : box_(std::move(box)) {}
  void Load() override {
    AdSandbox* box = box_.get();
    if (!box) return;
    box->Later(box->loadSeconds, Guarded(alive_, [this] {
      AdSandbox* b = box_.get();
      if (!b) return;
      if (!b->fill) {
        if (onError) onError(kNoFill);
        // The network tries again a little later, as real SDKs do.
        b->Later(2.0, Guarded(alive_, [this] { Load(); }));
        return;
      }
      playable_ = true;
      if (onPlayable) onPlayable();
    }));
  }
  void Play() override {
    AdSandbox* box = box_.get();
    if (!box || !playable_) return;
    playable_ = false;
    box->Open(box->rewardedView, true);
    auto cur = std::make_shared<AdSandbox::Current>();
    cur->kind = "rewarded";
    cur->videoEnds = box->engine().clock().realTime + box->videoSeconds;
    cur->close = Guarded(alive_, [this] { End(true); });
    cur->other = Guarded(alive_, [this] { End(false); });
    cur->fail = Guarded(alive_, [this] {
      AdSandbox* b = box_.get();
      if (!b) return;
      b->Open(b->rewardedView, false);
      b->Later(0, Guarded(alive_, [this] { if (onError) onError(kVideoFailed); }));
      b->Later(1.0, Guarded(alive_, [this] { Load(); }));
    });
    box->current = cur;
    box->Later(0, Guarded(alive_, [this] { if (onStart) onStart(); }));
  }
  bool playable() const override { return playable_; }

 private:
  void End(bool watched) {
    AdSandbox* b = box_.get();
    if (!b) return;
    b->Open(b->rewardedView, false);
    b->Later(0, Guarded(alive_, [this, watched] { if (onEnd) onEnd(watched, false); }));
    // The SDK caches the next video by itself.
    b->Later(1.0, Guarded(alive_, [this] { Load(); }));
  }
  Ref<AdSandbox> box_;
  bool playable_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

void AdSandbox::Bind(Fields& f) {
  interstitialView = f.ObjectAt("interstitialView");
  rewardedView = f.ObjectAt("rewardedView");
  exitView = f.ObjectAt("exitView");
  notificationView = f.ObjectAt("notificationView");
  ratingView = f.ObjectAt("ratingView");
  countdownLabel = f.ComponentAt<Text>("countdownLabel");
  rewardedSkip = f.ObjectAt("rewardedSkip");
  rewardedClose = f.ObjectAt("rewardedClose");
  rateUrl = f.StringOr("rateUrl", rateUrl);
  loadSeconds = f.FloatOr("loadSeconds", static_cast<float>(loadSeconds));
  videoSeconds = f.FloatOr("videoSeconds", static_cast<float>(videoSeconds));
  notificationAfter = f.FloatOr("notificationAfter", static_cast<float>(notificationAfter));
}

const HandlerTable* AdSandbox::Handlers() const {
  static const HandlerTable t = {
      {"AdClose", [](Component& c, int) {
         auto& box = static_cast<AdSandbox&>(c);
         if (auto cur = std::exchange(box.current, nullptr); cur && cur->close) cur->close();
       }},
      {"AdOther", [](Component& c, int) {
         auto& box = static_cast<AdSandbox&>(c);
         if (auto cur = std::exchange(box.current, nullptr); cur && cur->other) cur->other();
       }},
      {"AdNotificationTap", [](Component& c, int) {
         auto& box = static_cast<AdSandbox&>(c);
         box.Open(box.notificationView, false);
         ++box.notificationShows_;
         if (auto cb = box.notificationCallback_) box.Later(0, [cb] { cb(true, true); });
       }},
  };
  return &t;
}

// Each delivery is a routine: the frame loop sleeps until it is due.
void AdSandbox::Later(double seconds, std::function<void()> f) { StartRoutine(CallLater(seconds, std::move(f))); }

void AdSandbox::Open(ObjectRef& view, bool on) {
  if (Object* o = view.get()) o->SetActive(on);
}

bool AdSandbox::NeedsFrames() const {
  // The countdown of a playing video moves; nothing else here needs frames.
  return current && current->kind == "rewarded" && engine().clock().realTime < current->videoEnds + 0.1;
}

void AdSandbox::Update() {
  const double now = engine().clock().realTime;

  if (current && current->kind == "rewarded") {
    const double left = current->videoEnds - now;
    const bool done = left <= 0;
    if (Object* o = rewardedSkip.get()) o->SetActive(!done);
    if (Object* o = rewardedClose.get()) o->SetActive(done);
    if (Text* t = countdownLabel.get())
      t->SetText(done ? Localization::Format("UI.Ad.RewardEarned")
                      : Localization::Format("UI.Ad.RewardIn", {std::to_string(static_cast<int>(std::ceil(left)))}));
  }
}

std::string AdSandbox::showing() const {
  if (current) return current->kind;
  if (notificationView && notificationView->activeSelf()) return "notification";
  return "none";
}

bool AdSandbox::FinishVideo() {
  if (!current || current->kind != "rewarded") return false;
  current->videoEnds = engine().clock().realTime;
  auto cur = std::exchange(current, nullptr);
  cur->close();
  return true;
}

bool AdSandbox::SkipVideo() {
  if (!current || current->kind != "rewarded") return false;
  auto cur = std::exchange(current, nullptr);
  cur->other();
  return true;
}

bool AdSandbox::FailVideo() {
  if (!current || current->kind != "rewarded") return false;
  auto cur = std::exchange(current, nullptr);
  cur->fail();
  return true;
}

void AdSandbox::ViewNotification() {
  ShowNotificationNow();
  Open(notificationView, false);
  ++notificationShows_;
  if (auto cb = notificationCallback_) Later(0, [cb] { cb(true, true); });
}

void AdSandbox::ShowNotificationNow() {
  Open(notificationView, true);
  const int shown = ++notificationShows_;
  Later(notificationFor, [this, shown] {
    if (shown == notificationShows_) Open(notificationView, false);
  });
}

std::unique_ptr<InterstitialAd> AdSandbox::CreateInterstitial(int) {
  return std::make_unique<SandboxInterstitial>(ref(this));
}
std::unique_ptr<ExitAd> AdSandbox::CreateExitAd(int) { return std::make_unique<SandboxExitAd>(ref(this)); }
std::unique_ptr<RewardedVideoAd> AdSandbox::CreateRewardedVideo(int) {
  return std::make_unique<SandboxRewardedVideo>(ref(this));
}

void AdSandbox::LoadNotification(int) {
  Later(notificationAfter, [this] {
    if (fill) ShowNotificationNow();
  });
}

void AdSandbox::SetNotificationCallback(std::function<void(bool, bool)> cb) { notificationCallback_ = std::move(cb); }

void AdSandbox::SetRatingFirstShowHours(int hours) { ratingHours_ = hours; }

void AdSandbox::ShowRatingDialog() {
  // The prompt shows once the player has had the game for the first-show
  // time; its own small file remembers the first run.
  const auto file = engine().config().dataDir / "rating_prompt.json";
  const auto nowSec = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  std::string text, error;
  nlohmann::json state = nlohmann::json::object();
  if (ReadWholeFile(file, &text, &error) == ReadResult::Ok) {
    try {
      state = nlohmann::json::parse(text);
    } catch (const std::exception& e) {
      log::Warn("{}: not valid JSON ({}); the rating prompt starts over", file.string(), e.what());
    }
  }
  if (!state.is_object()) state = nlohmann::json::object();
  auto save = [file](const nlohmann::json& s) {
    std::string e;
    if (!WriteFileAtomically(file, s.dump(), &e)) log::Warn("{}", e);
  };
  if (!state.contains("firstRun") || !state["firstRun"].is_number_integer()) {
    state["firstRun"] = nowSec;
    save(state);
    return;
  }
  if (state.value("rated", false) || nowSec - state["firstRun"].get<long long>() < ratingHours_ * 3600LL) return;
  Open(ratingView, true);
  auto cur = std::make_shared<Current>();
  cur->kind = "rating";
  cur->close = [this, state, save]() mutable {
    Open(ratingView, false);
    state["rated"] = true;
    save(state);
    if (!rateUrl.empty()) OpenURL(rateUrl);
  };
  cur->other = [this, state, save, nowSec]() mutable {
    Open(ratingView, false);
    state["firstRun"] = nowSec;  // ask again after another first-show time
    save(state);
  };
  current = cur;
}

}  // namespace tessoro::platform
