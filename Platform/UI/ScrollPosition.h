#pragma once
// Where a scrolling area is scrolled to: how far its content has moved up (points from the content's top). The
// view model that owns the area keeps it across rebuilds; whatever scrolls (a wheel, a test) sets it, and layout
// reads it, holding it within the content.
namespace platform::ui {

struct ScrollPosition {
  double offset = 0;
};

}  // namespace platform::ui
