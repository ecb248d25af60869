// What drives a session as its user: the actions, answers and queries of the event script
// (ui_script.h), implemented by the headless backend and by the desktop backend's driver.
//
// Invariants:
//  1. An action acts only where a user could: on a visible, enabled window, and while a modal
//     dialog runs only on that dialog (and on the box, file dialog or popup menu that is up).
//     An action that cannot act returns false, changes nothing, and leaves the reason in
//     LastError().
//  2. A modal operation (box, file dialog, popup menu, RunModal, WaitForKey) of the backend
//     takes the oldest queued answer of its kind; else it asks the input source for one more
//     action at a time until it is answered; else it takes the escape answer and records a
//     fault (TakeFaults).
//  3. The dumps hold no handle, pixel or time (window_dump.h).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace quarn::platform {

// A popup menu choice given ahead: a command number, or a path of item texts ("&new", "&object").
struct PopupChoice {
  int command = 0;                 // used when path is empty; 0 dismisses the menu
  std::vector<std::string> path;
};

// A message box as it was shown, with the answer it got.
struct ShownBox {
  MessageBoxSpec box;
  BoxAnswer answer = BoxAnswer::kNone;
};

// A file dialog as it was shown, with its answer (nullopt: cancelled).
struct ShownFileDialog {
  FileDialogSpec dialog;
  bool save = false;
  std::optional<std::string> answer;
};

enum class AnswerKind { kBox, kFile, kPopup, kKey };

class UiDriver {
 public:
  virtual ~UiDriver() = default;

  // --- user actions ------------------------------------------------------------------------
  virtual bool Click(WindowHandle w, MouseButton button = MouseButton::kLeft,
                     unsigned modifiers = 0) = 0;
  virtual bool ClickRow(WindowHandle list, int row, MouseButton button = MouseButton::kLeft,
                        unsigned modifiers = 0) = 0;
  virtual bool DoubleClick(WindowHandle w) = 0;
  virtual bool DoubleClickRow(WindowHandle list, int row) = 0;
  // Focuses the edit and replaces its whole text (as select-all and typing would).
  virtual bool TypeText(WindowHandle edit, std::string_view text) = 0;
  // A key to `w` (kNoHandle: the focused window); answers a WaitForKey that waits.
  virtual bool PressKey(WindowHandle w, int key, char ch = 0) = 0;
  virtual bool ChooseMenuCommand(WindowHandle w, int command) = 0;
  virtual bool ChooseMenuPath(WindowHandle w, const std::vector<std::string>& path) = 0;
  virtual bool RequestClose(WindowHandle w) = 0;
  virtual void AdvanceTime(int milliseconds) = 0;

  // --- answers ------------------------------------------------------------------------------
  virtual void QueueBoxAnswer(BoxAnswer answer) = 0;
  virtual void QueueFileAnswer(std::optional<std::string> path) = 0;
  virtual void QueuePopupChoice(PopupChoice choice) = 0;
  virtual std::size_t QueuedAnswersOf(AnswerKind kind) const = 0;
  virtual bool BoxIsUp() const = 0;
  virtual bool FileDialogIsUp() const = 0;
  virtual bool PopupIsUp() const = 0;
  virtual bool WaitingForKey() const = 0;
  virtual bool AnswerBox(BoxAnswer answer) = 0;
  virtual bool AnswerFileDialog(std::optional<std::string> path) = 0;
  virtual bool AnswerPopup(const PopupChoice& choice) = 0;
  virtual bool AnswerKey(int key) = 0;

  // The source of further actions while something modal waits (invariant 2): performs one
  // action and returns true, or returns false when it has no more.
  using InputSource = std::function<bool()>;
  virtual void SetInputSource(InputSource source) = 0;
  // Called whenever a box or file dialog has been answered.
  using AnswerObserver = std::function<void(const ShownBox*, const ShownFileDialog*)>;
  virtual void SetAnswerObserver(AnswerObserver observer) = 0;
  virtual std::vector<std::string> TakeFaults() = 0;
  virtual const std::string& LastError() const = 0;

  // --- finding and dumping --------------------------------------------------------------------
  // The newest live top-level window whose class name or title equals `name`.
  virtual WindowHandle FindTopWindow(std::string_view name) const = 0;
  virtual std::string DumpWindow(WindowHandle w) const = 0;
  virtual std::string DumpMenu(MenuHandle menu) const = 0;
  // What is up: the box, file dialog or popup menu (with its items), or "nothing up".
  virtual std::string DumpUp() const = 0;
};

// The one line that the event script prints for an answered box or file dialog, e.g.
//   box "Bye QUARN" "Update ODB [demo]?" [Yes No] -> Yes
std::string DescribeAnswered(const ShownBox* box, const ShownFileDialog* file);

}  // namespace quarn::platform
