// The show windows on the platform interface: rich-edit show windows ("RichEdWClass") with
// their break points and stepping display, bitmap windows ("BildWindow") with the region
// gestures, and the plain text editor ("EditWClass"). Plain code on the platform layer, so
// both backends run it alike.
//
// Invariants:
//  1. Every rich-edit show window has one record here (its title words and its rich-edit
//     control, number kRichEditControlId) from its creation to its destruction; destroying it
//     frees its show-window slot, lowers the count and removes every break point of its
//     control.
//  2. While show windows are enabled, the evaluator's break hook shows its steps here
//     (g_debug.display), and show: writes its listings to "shtmp" and opens windows through
//     show_text_or_picture; disabled, both are as without windows.
//  3. While a window refreshes itself, show_text_or_picture opens nothing: the show request
//     of the refresh only writes the text that the window then loads.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace quarn::showwin {

inline constexpr char kRichEditClass[] = "RichEdWClass";
inline constexpr char kBitmapClass[] = "BildWindow";
inline constexpr char kEditorClass[] = "EditWClass";
inline constexpr int kRichEditControlId = 1001;
inline constexpr int kPictureControlId = 1002;
inline constexpr int kEditorControlId = 10206;

// The window messages of a show window that other layers send as commands.
inline constexpr int kMsgPickBracket = 1123;  // Shift and left button: pick and open menu 37
inline constexpr int kMsgRefresh = 1132;      // reload the content
// Menu 37, the break-point menu.
inline constexpr int kCmdRedRange = 2750;  // "(<---->)"
inline constexpr int kCmdBreak = 2751;     // "Break"
inline constexpr int kCmdUnBreak = 2752;   // "UnBreak"
// The editor's commands.
inline constexpr int kCmdEditorSave = 1801;
inline constexpr int kCmdEditorClose = 1802;

inline constexpr char kShowFile[] = "shtmp";

// Empties the show-window and break-point tables, installs the stepping display and show:'s
// hook (invariant 2). Called once the backend is installed.
void enable_show_windows();
void disable_show_windows();
bool show_windows_enabled();

// What show: and the card commands call: a bitmap window for a text ending in ".bmp", else a
// show window loading "shtmp" (see show_tables.h for the refusals). The window, or kNoHandle.
platform::WindowHandle show_text_or_picture(std::string_view text, std::string_view kind,
                                            std::string_view name);
// A rich-edit show window titled `title` showing the file (also for help files).
platform::WindowHandle open_show_window(std::string_view title, const std::string& file,
                                        bool borderless);
// A bitmap window titled `title` showing the .BMP file.
platform::WindowHandle open_bitmap_window(std::string_view title, const std::string& file,
                                          bool borderless);
// "&shows": destroys every show window of the table.
void destroy_all_show_windows();

// The rich-edit control of a show window, or kNoHandle.
platform::WindowHandle show_window_control(platform::WindowHandle window);

// A text editor window on `file` (created when it does not exist), titled with the file name.
platform::WindowHandle open_editor_window(const std::string& file);

}  // namespace quarn::showwin
