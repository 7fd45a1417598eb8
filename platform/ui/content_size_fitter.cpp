/*
 * Each LateUpdate measures the label's text and writes widths into two rectangles, the element's
 * own and the label's.
 */
#include "platform/ui/content_size_fitter.h"

#include <algorithm>

#include "platform/core/fields.h"
#include "platform/ui/text.h"

namespace tessoro::platform {

void ContentSizeFitter::Bind(Fields& f) {
  label = f.ObjectAt("label");
  padding = f.FloatOr("padding", padding);
  minWidth = f.FloatOr("minWidth", minWidth);
}

void ContentSizeFitter::LateUpdate() {
  Object* l = label.get();
  auto* t = l ? l->GetComponent<Text>() : nullptr;
  if (!t || !object().isUI() || !l->isUI()) return;
  const float w = t->preferredWidth();
  // With text 100 wide, padding 20 and minWidth 80, the element becomes 120 and the label 104.
  object().rect().sizeDelta.x = std::max(minWidth, w + padding);
  l->rect().sizeDelta.x = w + 4;
}

}  // namespace tessoro::platform
