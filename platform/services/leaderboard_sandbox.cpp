/*
 * Keeps score lists per board in memory and in leaderboard.json under the data folder, and shows
 * one board's best scores on a screen of its own. Initialize loads the file; sign-in and score
 * reports then run through Later, so their outcome depends on the state when the delay ends. An
 * accepted score is sorted in, saved and drawn at once. Both loading and reporting leave each list
 * highest first and cut to kKept, which Refresh relies on to number the rows.
 */
#include "platform/services/leaderboard_sandbox.h"

#include <algorithm>
#include <cstdint>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/locale/localization.h"
#include "platform/store/files.h"
#include "platform/store/json_file.h"
#include "platform/ui/text.h"
#include "platform/ui/input.h"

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
    // Checked when the delay ends, not at the call: an Initialize or a loss of connection in
    // between still counts. A failed attempt also clears an earlier sign-in.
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
      // Sorting through reverse iterators puts the highest first, so the resize drops the lowest.
      // With 50 kept, a 51st score below them all is dropped again, yet done still gets true.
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
  // Every row is rewritten, so no old text stays behind. With 3 scores and 8 rows, rows 0 to 2 are
  // numbered 1 to 3 and the rest are blanked.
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

namespace {

// The boards of a leaderboard file: {"boards": {"<id>": [score, ...], ...}}.
// Empty with *fault set when the file is not of that form.
std::map<std::string, std::vector<int64_t>> ParseBoards(const nlohmann::json& j, std::string* fault) {
  std::map<std::string, std::vector<int64_t>> boards;
  const auto all = j.is_object() ? j.find("boards") : j.end();
  if (all == j.end() || !all->is_object()) {
    *fault = "has no \"boards\" object";
    return {};
  }
  for (const auto& [board, list] : all->items()) {
    if (!list.is_array()) {
      *fault = fmt::format("board \"{}\" is a {}, not a list of scores", Shorten(board), list.type_name());
      return {};
    }
    for (const auto& v : list) {
      // A number above INT64_MAX, such as 9223372036854775808, parses as unsigned and would turn
      // negative in get<int64_t>, so it is refused here.
      if (!v.is_number_integer() || (v.is_number_unsigned() && v.get<uint64_t>() > INT64_MAX)) {
        *fault = fmt::format("board \"{}\" holds {}, which is not a whole-number score", Shorten(board),
                             Shorten(v.dump()));
        return {};
      }
      boards[board].push_back(v.get<int64_t>());
    }
    // Indexing also creates the entry for a board whose list is empty, so the board survives the
    // next save.
    auto& s = boards[board];
    std::sort(s.rbegin(), s.rend());
    if (s.size() > kKept) s.resize(kKept);
  }
  return boards;
}

}  // namespace

void LeaderboardSandbox::Load() {
  const auto file = engine().config().dataDir / "leaderboard.json";
  boards_.clear();
  saveBlocked_.clear();
  nlohmann::json j;
  std::string fault;
  ReadResult read = ReadJsonFile(engine().files(), file, &j, &fault);
  if (read == ReadResult::Ok) {
    // An empty map is also the result of a valid file without boards, so only the fault text tells
    // failure apart.
    boards_ = ParseBoards(j, &fault);
    if (!fault.empty()) read = ReadResult::Failed;
  }
  // The scores in a file that cannot be read are not thrown away: the file
  // is kept under a new name, and if it cannot be moved no post replaces it.
  if (read == ReadResult::Failed)
    saveBlocked_ = KeepAsideAndLog(engine().files(), "leaderboard", file, fault, "starting with no scores");
}

void LeaderboardSandbox::Save() const {
  const auto file = engine().config().dataDir / "leaderboard.json";
  // New scores still count in memory while saving is blocked, until the next Load replaces them.
  if (!saveBlocked_.empty()) {
    log::Error("leaderboard: not saving {}: {}", file.string(), saveBlocked_);
    return;
  }
  nlohmann::json j;
  j["boards"] = boards_;
  std::string error;
  if (!engine().files().WriteAtomically(file, j.dump(1), &error)) log::Warn("leaderboard: cannot save: {}", error);
}

// The service's own screen answers the back key, as on a phone.
void LeaderboardSandbox::Update() {
  Object* v = view_.get();
  // The key is taken only while the screen is open; testing activeSelf first leaves it for others
  // otherwise.
  if (v && v->activeSelf() && engine().input().TakeKey(Key::Back)) v->SetActive(false);
}

const HandlerTable* LeaderboardSandbox::Handlers() const {
  static const HandlerTable t = {{"LeaderboardClose", [](Component& c, int) {
                                    if (Object* v = static_cast<LeaderboardSandbox&>(c).view_.get()) v->SetActive(false);
                                  }}};
  return &t;
}

}  // namespace tessoro::platform
