// What the kinds of controls have in common on every backend: which of them hold rows, hold
// text or can be pressed, and the class name a control gets when its description names none.
#pragma once

#include "platform/platform.h"

namespace quarn::platform {

inline bool IsList(ControlKind k) { return k == ControlKind::kListBox || k == ControlKind::kComboBox; }
inline bool IsEdit(ControlKind k) { return k == ControlKind::kEdit || k == ControlKind::kRichEdit; }
inline bool IsPressable(ControlKind k) {
  return k == ControlKind::kButton || k == ControlKind::kDefaultButton ||
         k == ControlKind::kCheckBox;
}

inline const char* DefaultClassName(ControlKind kind) {
  switch (kind) {
    case ControlKind::kTopWindow: return "Window";
    case ControlKind::kStatic: return "Static";
    case ControlKind::kButton:
    case ControlKind::kDefaultButton:
    case ControlKind::kCheckBox:
    case ControlKind::kGroupBox: return "Button";
    case ControlKind::kEdit: return "Edit";
    case ControlKind::kRichEdit: return "RichEdit";
    case ControlKind::kListBox: return "ListBox";
    case ControlKind::kComboBox: return "ComboBox";
    case ControlKind::kPicture: return "Picture";
  }
  return "Window";
}

}  // namespace quarn::platform
