/*
 * Shows the latest analytics events in a panel of text rows that the events key opens and closes.
 * Update refills the rows when the manager's count differs from shownSent_, the count at the last
 * Refresh, and NeedsFrames makes the same comparison to ask for a frame. A hidden panel is not
 * kept up to date, so Show refreshes it on opening.
 */
#include "services/events_log_view.h"

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/ui/input.h"
#include "platform/ui/text.h"
#include "services/analytics_manager.h"

using namespace tessoro::platform;

void EventsLogView::Bind(Fields& f) {
  panel_ = f.ObjectAt("panel");
  count_ = f.ComponentAt<Text>("count");
  rows_ = f.ComponentsAt<Text>("rows");
  designColor_ = f.ColorOr("designColor", Color{1, 1, 1, 1});
  businessColor_ = f.ColorOr("businessColor", Color{1, 0.85f, 0.4f, 1});
}

bool EventsLogView::shown() const {
  const Object* p = panel_.get();
  return p && p->activeSelf();
}

void EventsLogView::Show(bool on) {
  if (Object* p = panel_.get()) p->SetActive(on);
  if (on) Refresh();
}

std::uint64_t EventsLogView::Sent() const {
  const AnalyticsManager* a = AnalyticsManager::Instance();
  return a ? a->sentCount() : 0;
}

void EventsLogView::Update() {
  if (engine().input().keyDown(Key::Events)) Show(!shown());
  if (shown() && shownSent_ != Sent()) Refresh();
}

// An event sent after this frame's update is shown on the next frame, which
// must come even when nothing else moves.
bool EventsLogView::NeedsFrames() const { return shown() && shownSent_ != Sent(); }

void EventsLogView::Refresh() {
  const AnalyticsManager* a = AnalyticsManager::Instance();
  // Marks the rows as current, which also ends the request for frames.
  shownSent_ = Sent();
  if (Text* t = count_.get()) t->SetText(fmt::format("{} sent", shownSent_));
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    Text* t = rows_[i].get();
    if (!t) continue;
    // Rows past the last event, or all of them without a manager, are blanked so that no old text
    // stays.
    if (!a || i >= a->Recent().size()) {
      t->SetText("");
      continue;
    }
    const AnalyticsManager::Sent& s = a->Recent()[i];
    // Fractions of a second are dropped: 75.8 shows as 01:15. Minutes do not roll over into hours,
    // so 3700 seconds shows as 61:40.
    const auto secs = static_cast<long long>(s.at);
    t->SetText(fmt::format("{:02}:{:02}  {}{}", secs / 60, secs % 60, s.business ? "$ " : "", s.text));
    t->color = s.business ? businessColor_ : designColor_;
  }
}

// Reads the text back from the rows, not from the manager, so it gives what the last Refresh
// wrote, without the blank rows.
std::vector<std::string> EventsLogView::Rows() const {
  std::vector<std::string> out;
  for (const auto& r : rows_)
    if (const Text* t = r.get(); t && !t->text().empty()) out.push_back(t->text());
  return out;
}
