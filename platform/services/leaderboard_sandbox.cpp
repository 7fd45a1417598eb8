#include "platform/services/leaderboard_sandbox.h"

#include <algorithm>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/locale/localization.h"
#include "platform/store/file_io.h"
#include "platform/ui/text.h"

namespace tessoro::platform {

namespace {
constexpr std::size_t kShown = 8;
constexpr std::size_t kKept = 50;
}  // namespace

void LeaderboardSandbox::Bind(Fields& f) {
  view_ = f.ObjectAt("view");
  status_ = f.ComponentAt<Text>("status");
  boardId_ = f.StringOr("boardId", "");
  rows_ = f.ComponentsAt<Text>("rows");
}

void LeaderboardSandbox::Initialize(const LeaderboardClientConfig&) {
  initialised_ = true;
  Load();
}

void LeaderboardSandbox::Authenticate(std::function<void(bool)> done) {
  Later(delaySeconds, [this, done] {
    signedIn_ = online && initialised_ && active_;
    if (done) done(signedIn_);
  });
}

void LeaderboardSandbox::ReportScore(int64_t score, const std::string& boardId, std::function<void(bool)> done) {
  Later(delaySeconds, [this, score, boardId, done] {
    const bool ok = online && signedIn_;
    if (ok) {
      auto& s = boards_[boardId];
      s.push_back(score);
      std::sort(s.rbegin(), s.rend());
      if (s.size() > kKept) s.resize(kKept);
      Save();
      Refresh();
    }
    if (done) done(ok);
  });
}

std::vector<int64_t> LeaderboardSandbox::Scores(const std::string& boardId) const {
  auto it = boards_.find(boardId);
  return it == boards_.end() ? std::vector<int64_t>{} : it->second;
}

void LeaderboardSandbox::ShowLeaderboardUI() {
  Refresh();
  if (Object* v = view_.get()) v->SetActive(true);
}

void LeaderboardSandbox::Refresh() {
  if (Text* t = status_.get())
    t->SetText(Localization::Format(signedIn_ ? "UI.Leaderboard.SignedIn" : "UI.Leaderboard.NotSignedIn"));
  const auto scores = Scores(boardId_);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    Text* t = rows_[i].get();
    if (!t) continue;
    if (i < scores.size() && i < kShown)
      t->SetText(fmt::format("{}.   {}   {}", i + 1, Localization::Format("UI.Leaderboard.You"), scores[i]));
    else if (i == 0 && scores.empty())
      t->SetText(Localization::Format("UI.Leaderboard.Empty"));
    else
      t->SetText("");
  }
}

void LeaderboardSandbox::Load() {
  const auto file = engine().config().dataDir / "leaderboard.json";
  std::string text, error;
  if (ReadWholeFile(file, &text, &error) != ReadResult::Ok) return;
  try {
    const auto j = nlohmann::json::parse(text);
    for (auto& [board, list] : j.at("boards").items())
      for (auto& v : list)
        if (v.is_number_integer()) boards_[board].push_back(v.get<int64_t>());
  } catch (const std::exception& e) {
    log::Warn("{}: not a leaderboard file ({}); starting with no scores", file.string(), e.what());
    boards_.clear();
  }
}

void LeaderboardSandbox::Save() const {
  nlohmann::json j;
  j["boards"] = boards_;
  std::string error;
  if (!WriteFileAtomically(engine().config().dataDir / "leaderboard.json", j.dump(1), &error)) log::Warn("{}", error);
}

const HandlerTable* LeaderboardSandbox::Handlers() const {
  static const HandlerTable t = {{"LeaderboardClose", [](Component& c, int) {
                                    if (Object* v = static_cast<LeaderboardSandbox&>(c).view_.get()) v->SetActive(false);
                                  }}};
  return &t;
}

}  // namespace tessoro::platform
