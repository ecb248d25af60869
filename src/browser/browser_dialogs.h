// The Browser's input-box dialogs: make world, new object, arcs, references, viewed-as, cards,
// text files, adding and editing methods and slots, the queries, and the card editor. Each box
// opens with its help topic; its OK handler sends its messages through the bridge or evaluates a
// generated expression as typed input, then updates the Browser's columns.
//
// Invariants:
//  1. A handler takes its receiver from its box's title (the text up to the first blank), never
//     from the Browser's current selection, which the user may change while the box is open;
//     only the world of a new object without a father in the title, and the current object that
//     becomes a father of a new card, come from the Browser.
//  2. A box that waits for a pick sets the Browser's pick mode when it opens; OK and Cancel of
//     any input box end it (input_box_window.h).
//  3. Each handler returns nonzero only when its messages succeeded; a zero keeps its box open.
#pragma once

#include <string>
#include <string_view>

namespace quarn {

inline constexpr char kEditFileName[] = "edtmp1";
inline constexpr char kEditFileBody[] = "edtmp2";
inline constexpr char kCardFile[] = "tmpcard";

// Opens the dialog of a Browser command; false when the command has no input-box dialog.
bool open_browser_dialog(int command);

// A pick in the Browser while a box waits for one: the object's full name (pick mode 1) or the
// full name, a blank and the property's name (modes 2 and 3) goes into the box.
void pick_into_dialog(const std::string& full_name, const std::string& property = {});

// The receiver of a box: its title up to the first blank.
std::string receiver_of_title(std::string_view title);
// A name typed into a field: cut at its first blank or line feed.
std::string typed_name(std::string_view text);

}  // namespace quarn
