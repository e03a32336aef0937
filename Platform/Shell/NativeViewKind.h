#pragma once

namespace platform::shell {

// What a native view is, as the window shell tells controls apart: a text view (also the field editor of a
// text field being edited), a text field, a slider, a scroller, a button, a view hosting a view tree, or a
// plain view.
enum class NativeViewKind { plain, textView, textField, slider, scroller, button, hosting };

}  // namespace platform::shell
