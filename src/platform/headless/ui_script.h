// The event script: a headless session driven from a text file of user actions and state
// queries, one a line (the format is in README.md, "Driving windows from a file").
//
// Invariants:
//  1. Lines run in file order. An action that opens something modal (a box, a file dialog, a
//     popup menu, a modal dialog, a wait for a key) takes the following lines as the actions
//     made while it is up, until it is answered; the session then goes on after that line.
//  2. The first faulty line stops the session: the fault handler gets "<file>:<line>: <message>"
//     (in the program it is printed on standard error and the exit status is 2). Later lines
//     never run; modal operations that wait then get their escape answers.
//  3. An answer given ahead ("answer", "file", "pick", "key" while nothing of its kind is up)
//     must be taken by the next action at the same level (not by the actions made inside a
//     modal dialog it opens); otherwise that action's line is at fault.
//  4. Queries print on standard output, in the order of the lines, between the program's own
//     output; every message box and file dialog prints one line when it is answered.
#pragma once

#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ui_driver.h"

namespace quarn::platform {

class UiScript {
 public:
  // `driver` drives the installed backend (the headless backend itself, or the desktop's
  // driver); it outlives the script.
  UiScript(UiDriver& driver, std::string file_name, std::vector<std::string> lines);

  // Reads a script file into lines; false (with `error` set) when it cannot be read.
  static bool Load(const std::string& path, std::vector<std::string>& lines, std::string& error);

  // Runs the next line; false at the end or after a fault.
  bool Step();
  // Runs lines until the end or a fault; true when every line ran.
  bool RunToEnd();
  // After the session: answers never taken and faults left by the backend are faults too.
  // True when the whole session was sound.
  bool Finish();
  bool Failed() const { return failed_; }
  const std::string& Error() const { return error_; }  // "<file>:<line>: <message>"
  bool AtEnd() const { return next_ >= lines_.size(); }

  // Called once, at the first fault, with the message (default: print it on standard error).
  using FaultHandler = std::function<void(const std::string& message)>;
  void SetFaultHandler(FaultHandler handler) { on_fault_ = std::move(handler); }
  // Where queries print (default: standard output).
  void SetOutput(std::FILE* out) { out_ = out; }

  // A verb of the embedding program (e.g. "eval"): gets the words after the verb; returns
  // false with `error` set on a fault.
  using Verb = std::function<bool(const std::vector<std::string>& words, std::string& error)>;
  void AddVerb(const std::string& name, Verb verb) { verbs_[name] = std::move(verb); }

  // Installs this script as the driver's input source and answer printer.
  void Attach();

 private:
  bool Run(std::size_t index);
  bool Execute(const std::vector<std::string>& words, bool& is_action);
  bool Fail(const std::string& message);
  bool FailAt(std::size_t line, const std::string& message);
  void Print(const std::string& text);
  void NoteQueued(AnswerKind kind);
  void SyncTaken();
  bool CheckAnswersTaken(std::size_t line, int depth);
  WindowHandle CurrentWindow(std::string& error);
  WindowHandle Control(const std::string& word, std::string& error);

  UiDriver& backend_;
  std::string file_name_;
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  std::size_t current_line_ = 0;  // 1-based line of the innermost running line
  int depth_ = 0;
  WindowHandle window_ = kNoHandle;
  std::string window_name_;
  bool failed_ = false;
  std::string error_;
  FaultHandler on_fault_;
  std::FILE* out_ = stdout;
  std::map<std::string, Verb> verbs_;
  struct Queued {
    std::size_t line;
    int depth;
  };
  std::map<AnswerKind, std::deque<Queued>> queued_;
};

}  // namespace quarn::platform
