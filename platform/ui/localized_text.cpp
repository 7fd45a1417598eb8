/*
 * Refresh, run on enabling and in LateUpdate, sets the label only when the localisation revision
 * or the key differs from the one last shown, so unchanged frames format nothing.
 */
#include "platform/ui/localized_text.h"

#include "platform/core/fields.h"
#include "platform/locale/localization.h"
#include "platform/ui/text.h"

namespace tessoro::platform {

void LocalizedText::Bind(Fields& f) {
  key = f.StringOr("key", "");
  if (key.empty()) f.Error("key", "a localised label needs its key");
}

void LocalizedText::Refresh() {
  const auto rev = Localization::Revision();
  if (rev == seen_ && shownKey_ == key) return;
  seen_ = rev;
  shownKey_ = key;
  if (auto* t = object().GetComponent<Text>()) t->SetText(Localization::Format(key));
}

}  // namespace tessoro::platform
