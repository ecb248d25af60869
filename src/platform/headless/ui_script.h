// The event script: a headless session driven from a text file of user actions and state
// queries, one a line (the format is in README.md, "Driving windows from a file").
//
// Invariants:
//  1. Lines run in file order. An action that opens something modal (a box, a file dialog, a
//     popup menu, a modal dialog, a wait for a key) takes the following lines as the actions
//     made while it is up, until it is answered; the session then goes on after that line.
//  2. The first faulty line stops the session: "<file>:<line>: <message>" on standard error
//     and the fault handler runs (in the program: exit status 2). Later lines never run.
//  3. An answer given ahead ("answer", "file", "pick" while nothing of its kind is up) must be
//     taken by the next action; otherwise that action's line is at fault.
//  4. Queries print on standard output, in the order of the lines, between the program's own
//     output; every message box and file dialog prints one line when it is answered.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/headless/headless.h"

namespace quarn::platform {

class UiScript {
 public:
  // `backend` must be the installed headless backend; it outlives the script.
  UiScript(HeadlessBackend& backend, std::string file_name, std::vector<std::string> lines);

  // Reads a script file; false (with `error` set) when it cannot be read.
  static bool Load(const std::string& path, std::vector<std::string>& lines, std::string& error);

  // Runs one line (the next one); false at the end or after a fault.
  bool Step();
  // Runs lines until the end or a fault; true when every line ran.
  bool RunToEnd();
  bool Failed() const { return failed_; }
  const std::string& Error() const { return error_; }  // "<file>:<line>: <message>"
  bool AtEnd() const;

  // Called once at the first fault with the message (default: print it on standard error).
  using FaultHandler = std::function<void(const std::string& message)>;
  void SetFaultHandler(FaultHandler handler) { on_fault_ = std::move(handler); }

  // Installs this script as the backend's input source and answer printer.
  void Attach();

 private:
  bool Run(const std::string& line);
  bool Fail(const std::string& message);
  bool CheckAnswersTaken();

  HeadlessBackend& backend_;
  std::string file_name_;
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  std::size_t current_line_ = 0;
  WindowHandle window_ = kNoHandle;  // the window named by the last "window" line
  bool failed_ = false;
  std::string error_;
  FaultHandler on_fault_;
  std::vector<std::size_t> queued_at_;  // lines of the answers given ahead, not yet taken
};

}  // namespace quarn::platform
