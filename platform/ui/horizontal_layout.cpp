/*
 * LateUpdate works out one scale k for the whole row, then places the children left to right
 * around the box's centre. It reads sizeDelta but writes only the local scale, so shrinking does
 * not build up over frames.
 */
#include "platform/ui/horizontal_layout.h"

#include <algorithm>
#include <vector>

#include "platform/core/fields.h"

namespace tessoro::platform {

void HorizontalLayout::Bind(Fields& f) {
  spacing = f.FloatOr("spacing", spacing);
  fitHeight = f.BoolOr("fitHeight", fitHeight);
}

void HorizontalLayout::LateUpdate() {
  if (!object().isUI()) return;
  std::vector<Object*> row;
  for (auto& ch : object().children())
    if (ch->activeSelf() && !ch->destroyed() && ch->isUI()) row.push_back(ch.get());
  if (row.empty()) return;
  const Vec2 box = object().Size();
  float k = 1;
  float widths = spacing * static_cast<float>(row.size() - 1);
  for (Object* o : row) {
    const Vec2 sz = o->rect().sizeDelta;
    widths += sz.x;
    if (fitHeight && sz.y > box.y && sz.y > 0) k = std::min(k, box.y / sz.y);
  }
  // Shrink the whole row when it is wider than the box.
  if (widths * k > box.x && widths > 0) k = box.x / widths;
  // Three children 100 wide with spacing 10 need 320; in a box 160 wide k is 0.5, x starts at -80
  // and the centres fall at -55, 0 and 55.
  float x = -widths * k / 2;
  for (Object* o : row) {
    RectLayout& r = o->rect();
    r.anchorMin = r.anchorMax = {0.5f, 0.5f};
    r.pivot = {0.5f, 0.5f};
    const float w = r.sizeDelta.x * k;
    r.anchoredPosition = {x + w / 2, 0};
    o->SetLocalScale({k, k, 1});
    x += w + spacing * k;
  }
}

}  // namespace tessoro::platform
