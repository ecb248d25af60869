// The input box as a window on the platform interface: labelled rich-edit fields and a row of
// buttons, laid out by input_box.h. The message input box ("Msg Input to QUARN") evaluates its
// text through the read-eval loop in one-shot mode and stays open; every other title makes a
// dialog box whose OK hands the field texts to its handler.
//
// Invariants:
//  1. At most one message input box and at most one dialog box are open (InputBoxGate);
//     opening the message input box again raises the one that is open.
//  2. The fields' colours are only ever set by the colouring of this module: selector words
//     green, a matched bracket range red, everything else black.
//  3. The box keeps no pointer into the platform: its state is found through its window's
//     handle, and a destroyed box forgets its state before anything else can reach it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/input_box.h"
#include "platform/platform.h"

namespace quarn {

// A dialog box's handler: the box and its field texts in order (carriage returns removed).
// Nonzero when the input was accepted; the box then closes.
using InputBoxHandler =
    std::function<int(platform::WindowHandle box, const std::vector<std::string>& texts)>;

inline constexpr char kSendMsgHelpFile[] = "c:\\quarn\\man\\b-sendMsg.rtf";
inline constexpr char kHelpManualObject[] = "man.txt/MANUAL";
inline constexpr char kHelpMissingFormat[] = "Help manual %s is not found";

// What the Browser and the show windows add to every input box.
struct InputBoxHooks {
  // Opens a help file in a show window; null: an information box names the file instead.
  std::function<void(const std::string& file)> show_help_file;
  std::function<void()> end_pick_mode;  // after OK and Cancel
};
void set_input_box_hooks(InputBoxHooks hooks);

// The Help button: without a database the help file of the message input box; else the topic
// looked up in the help manual (gv: of man.txt/MANUAL), whose answer names the file to show;
// "Help manual %s is not found" when it gives none.
void show_input_box_help(platform::WindowHandle box, const std::string& topic);

// Opens a box (mode 0: OK, Cancel, Help; 1: also "((.).)"; 2: also "--Line", "++Line").
// kNoHandle when it is refused (a second dialog box: the warning is shown) or cannot be built.
platform::WindowHandle open_input_box(platform::WindowHandle owner, const std::string& title,
                                      InputBoxHandler handler, int mode,
                                      const std::vector<FieldSpec>& fields,
                                      const std::string& help_topic = {});

// The message input box, owned by `owner`; the open one when there is one.
platform::WindowHandle open_message_input_box(platform::WindowHandle owner);
platform::WindowHandle message_input_box();  // kNoHandle when it is not open
// Puts a text into its field (the Browser's "&Msg Input" command), coloured.
void set_message_input_text(const std::string& text);

// The open dialog box (not the message input box), or kNoHandle.
platform::WindowHandle open_dialog_box();
// Puts a text into a field of the open dialog box (a pick in the Browser), coloured; nothing
// when no dialog box is open or it has no such field.
void set_dialog_field_text(std::size_t field, const std::string& text);

// The edit control that was clicked last (the message loop and the boxes set it); the pretty
// print works on it.
void set_last_clicked_edit(platform::WindowHandle edit);
platform::WindowHandle last_clicked_edit();

// Colours the selector words of a rich edit's text, black elsewhere, caret to the start.
void colour_edit_selectors(platform::WindowHandle edit);

}  // namespace quarn
