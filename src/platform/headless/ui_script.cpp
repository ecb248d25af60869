/*
 * Runs script lines one at a time against a UiDriver, turning each into a user action, a queued
 * answer or a printed query. Step advances the position before it runs the line, so when an action
 * blocks in something modal and the driver asks the source installed by Attach for input, a nested
 * Step carries on with the following lines. Run keeps the line number and nesting depth around
 * Execute, then looks for driver faults and for answers nobody took. A single failure flag is
 * shared by every level, so a fault in a nested line also ends the lines around it.
 */
#include "platform/headless/ui_script.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

#include "platform/box_text.h"

namespace quarn::platform {
namespace {

// Splits a line into words: blanks separate, double quotes group (with \" \\ \n \t escapes).
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // Blanks at the end of a line stop here and so add no empty word.
    if (i >= line.size()) break;
    std::string word;
    // A quote groups only at the start of a word: a"b c" gives the two words a"b and c". Text
    // right after a closing quote starts a new word, so "a"b gives a and b.
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < line.size()) {
          char e = line[i++];
          word.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e);
        } else {
          word.push_back(c);
        }
      }
      if (!closed) {
        error = "a quoted text is not closed";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') word.push_back(line[i++]);
    }
    // The word is pushed even when empty, so "" counts as a word. Any line with something other
    // than blanks thus yields at least one, which Execute needs for its verb.
    words.push_back(std::move(word));
  }
  return true;
}

bool ParseInt(const std::string& word, int& value) {
  // Nine characters, the sign included, keep the value within a 32-bit int: at most 999999999 and
  // at least -99999999. On refusal the caller's value is left as it was.
  if (word.empty() || word.size() > 9) return false;
  std::size_t i = word[0] == '-' ? 1 : 0;
  // A lone "-" has no digits and is not a number.
  if (i == word.size()) return false;
  for (std::size_t j = i; j < word.size(); ++j)
    if (!std::isdigit(static_cast<unsigned char>(word[j]))) return false;
  value = std::atoi(word.c_str());
  return true;
}

std::string Lower(std::string s) {
  // The cast matters: std::tolower is undefined for a negative char, which bytes above 127 are
  // where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool ParseAnswer(const std::string& word, BoxAnswer& answer) {
  std::string w = Lower(word);
  if (w == "yes") answer = BoxAnswer::kYes;
  else if (w == "no") answer = BoxAnswer::kNo;
  else if (w == "ok") answer = BoxAnswer::kOk;
  else if (w == "cancel") answer = BoxAnswer::kCancel;
  else return false;
  return true;
}

// A key by name ("return", "f2", "space") or a single character.
bool ParseKey(const std::string& word, int& key, char& ch) {
  // The names are in lower case because the lookup uses the lowered word. A character of 0 marks a
  // key that types nothing.
  static const std::map<std::string, std::pair<int, char>> kNames = {
      {"return", {kKeyReturn, '\r'}}, {"enter", {kKeyReturn, '\r'}}, {"space", {kKeySpace, ' '}},
      {"escape", {kKeyEscape, 0}},    {"esc", {kKeyEscape, 0}},      {"tab", {kKeyTab, '\t'}},
      {"back", {kKeyBack, 0}},        {"backspace", {kKeyBack, 0}},  {"delete", {kKeyDelete, 0}},
      {"up", {kKeyUp, 0}},            {"down", {kKeyDown, 0}},       {"left", {kKeyLeft, 0}},
      {"right", {kKeyRight, 0}},      {"home", {kKeyHome, 0}},       {"end", {kKeyEnd, 0}},
      {"pageup", {kKeyPageUp, 0}},    {"pagedown", {kKeyPageDown, 0}}};
  // Single characters come first, so "f" is the letter and never a function key. A letter gives
  // its upper case as the key but keeps its own case as the character: "a" gives key 'A' and
  // character 'a'.
  if (word.size() == 1) {
    ch = word[0];
    unsigned char u = static_cast<unsigned char>(ch);
    key = std::isalnum(u) ? std::toupper(u) : u;
    return true;
  }
  std::string w = Lower(word);
  if (auto it = kNames.find(w); it != kNames.end()) {
    key = it->second.first;
    ch = it->second.second;
    return true;
  }
  if (w.size() >= 2 && w[0] == 'f') {
    int n = 0;
    // "f2" gives n = 2 and so kKeyF1 + 1. "f0", "f13" and "f-1" all parse as numbers but fall
    // outside the range, and end as unknown keys.
    if (ParseInt(w.substr(1), n) && n >= 1 && n <= 12) {
      key = kKeyF1 + n - 1;
      ch = 0;
      return true;
    }
  }
  return false;
}

// A menu choice: one number, "none", or a path of item texts.
bool ParseChoice(const std::vector<std::string>& words, std::size_t from, PopupChoice& choice,
                 std::string& error) {
  if (from >= words.size()) {
    error = "a command number or the texts of menu items are missing";
    return false;
  }
  int n = 0;
  // A number counts as a command only when it stands alone; "12 Open" is a path whose first item
  // has the text "12".
  if (words.size() == from + 1 && ParseInt(words[from], n)) {
    if (n <= 0) {
      error = "a command number must be positive";
      return false;
    }
    choice.command = n;
    return true;
  }
  // "none" succeeds without touching the choice, so the caller's fresh PopupChoice goes on with an
  // empty path.
  if (words.size() == from + 1 && Lower(words[from]) == "none") return true;
  choice.path.assign(words.begin() + static_cast<std::ptrdiff_t>(from), words.end());
  return true;
}

}  // namespace

UiScript::UiScript(UiDriver& backend, std::string file_name, std::vector<std::string> lines)
    : backend_(backend), file_name_(std::move(file_name)), lines_(std::move(lines)) {
  // This default stays until SetFaultHandler replaces it; an empty handler set there silences the
  // message, but Failed and Error still tell of the fault.
  on_fault_ = [](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); };
}

bool UiScript::Load(const std::string& path, std::vector<std::string>& lines, std::string& error) {
  // Binary mode leaves line ends untouched on every platform, and the '\r' is removed by hand
  // below, so both kinds of line end give the same lines.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the event script " + path;
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Lines are appended to what the vector already holds. Blank ones are kept, because line
    // numbers in messages come from the index.
    lines.push_back(line);
  }
  return true;
}

void UiScript::Attach() {
  // Both callbacks hold this object's address, so the script must stay alive and in place for as
  // long as the driver may call them.
  backend_.SetInputSource([this] { return Step(); });
  backend_.SetAnswerObserver([this](const ShownBox* box, const ShownFileDialog* file) {
    Print(DescribeAnswered(box, file) + "\n");
  });
}

bool UiScript::Step() {
  if (failed_ || AtEnd()) return false;
  std::size_t index = next_++;
  return Run(index) && !failed_;
}

bool UiScript::RunToEnd() {
  while (Step()) {
  }
  // Step returns false both at the end and after a fault; only the flag tells the two apart.
  return !failed_;
}

bool UiScript::Finish() {
  if (failed_) return false;
  // Answers taken since the last check are dropped first, or they would be reported as never asked
  // for.
  SyncTaken();
  for (auto& [kind, entries] : queued_)
    if (!entries.empty())
      return FailAt(entries.front().line, "this answer was never asked for");
  std::vector<std::string> faults = backend_.TakeFaults();
  // No line is running any more, so the fault is put on the last line, whose number equals the
  // count of lines.
  if (!faults.empty()) return FailAt(lines_.size(), "at the end of the script: " + faults.front());
  return true;
}

bool UiScript::Fail(const std::string& message) { return FailAt(current_line_, message); }

bool UiScript::FailAt(std::size_t line, const std::string& message) {
  // Only the first fault is kept. The outer lines that unwind after a nested fault may call Fail
  // again, and must not replace its message or call the handler twice. The result is false in
  // every case, so callers can return it directly.
  if (failed_) return false;
  failed_ = true;
  error_ = file_name_ + ":" + std::to_string(line) + ": " + message;
  if (on_fault_) on_fault_(error_);
  return false;
}

void UiScript::Print(const std::string& text) {
  std::fputs(text.c_str(), out_);
  // Flushing after each piece keeps the queries in order with what the program writes to the same
  // place by other means.
  std::fflush(out_);
}

// The line is kept for messages and the depth for CheckAnswersTaken. Call this right after
// queueing with the driver, so that both queues have the same length.
void UiScript::NoteQueued(AnswerKind kind) { queued_[kind].push_back({current_line_, depth_}); }

void UiScript::SyncTaken() {
  for (auto& [kind, entries] : queued_)
    while (entries.size() > backend_.QueuedAnswersOf(kind)) entries.pop_front();
}

bool UiScript::CheckAnswersTaken(std::size_t line, int depth) {
  SyncTaken();
  for (auto& [kind, entries] : queued_)
    for (const Queued& q : entries)
      if (q.depth == depth && q.line < line)
        return Fail("the answer given on line " + std::to_string(q.line) +
                    " was not asked for by this line");
  return true;
}

bool UiScript::Run(std::size_t index) {
  // A nested Run must give the outer line its number back, as the outer action can still fail
  // afterwards.
  std::size_t saved_line = current_line_;
  current_line_ = index + 1;
  const std::string& line = lines_[index];
  std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos || line[first] == '#') {
    current_line_ = saved_line;
    return true;
  }
  ++depth_;
  bool ok = true;
  std::vector<std::string> words;
  std::string error;
  // echo is handled before the line is split, so quotes and backslashes print as written. Only the
  // one blank after the verb is dropped: "echo  a" prints " a".
  if (line.compare(first, 5, "echo ") == 0 || line.substr(first) == "echo") {
    Print(line.size() > first + 5 ? line.substr(first + 5) + "\n" : "\n");
  } else if (!SplitWords(line, words, error)) {
    ok = Fail(error);
  } else {
    bool is_action = false;
    std::size_t line_number = current_line_;
    ok = Execute(words, is_action);
    current_line_ = line_number;
    // failed_ is tested as well as ok, since a nested line may have failed while the driver
    // reported success for this one.
    if (ok && !failed_ && is_action) {
      // Driver faults come before the check for untaken answers, so when both apply the message
      // names the driver's fault.
      std::vector<std::string> faults = backend_.TakeFaults();
      if (!faults.empty()) ok = Fail(faults.front());
      else ok = CheckAnswersTaken(line_number, depth_);
    }
  }
  --depth_;
  current_line_ = saved_line;
  return ok && !failed_;
}

WindowHandle UiScript::CurrentWindow(std::string& error) {
  // With no window chosen by the script, the modal one wins, then the last visible one in the
  // order of GetTopWindows. A chosen window is used even while another is modal.
  if (window_ == kNoHandle) {
    if (WindowHandle modal = platform::GetModalWindow(); modal != kNoHandle) return modal;
    std::vector<WindowHandle> tops = platform::GetTopWindows();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
      if (platform::IsVisible(*it)) return *it;
    error = "no window is open";
    return kNoHandle;
  }
  // A chosen window that is gone is an error rather than a reason to fall back, so that later
  // actions do not land on some other window.
  if (!platform::IsWindow(window_)) {
    error = "the window " + QuoteText(window_name_) + " no longer exists";
    return kNoHandle;
  }
  return window_;
}

// A control of the current window: by id (a number), by its text, or "window" for the window.
WindowHandle UiScript::Control(const std::string& word, std::string& error) {
  WindowHandle w = CurrentWindow(error);
  if (w == kNoHandle) return kNoHandle;
  if (word == "window") return w;
  int id = 0;
  // A word that parses as a number is only ever an id, so a control whose text is "12" cannot be
  // named by that text.
  if (ParseInt(word, id)) {
    if (WindowHandle c = platform::GetControl(w, id)) return c;
    error = "the window " + QuoteText(platform::GetText(w)) + " has no control " + word;
    return kNoHandle;
  }
  for (WindowHandle c : platform::GetChildren(w))
    if (platform::GetText(c) == word) return c;
  error = "the window " + QuoteText(platform::GetText(w)) + " has no control with the text " + QuoteText(word);
  return kNoHandle;
}

namespace {

// A row of a list by position or text ("   son" also matches "son").
bool FindRow(WindowHandle list, const std::string& word, int& row, std::string& error) {
  int n = ListCount(list);
  if (ParseInt(word, row)) {
    // Rows count from 0, so a list of three rows accepts 0 to 2. A numeric word is never tried as
    // row text.
    if (row >= 0 && row < n) return true;
    error = "the list has " + std::to_string(n) + (n == 1 ? " row" : " rows") + "; there is no row " + word;
    return false;
  }
  // The whole list is searched for an exact match before leading spaces are ignored: with the rows
  // "  son" and "son", the word "son" finds row 1, not row 0.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < n; ++i) {
      std::string text = ListRow(list, i);
      // For a row of spaces only, nothing is found and the erase removes the whole text, so ""
      // matches it.
      if (pass == 1) text.erase(0, text.find_first_not_of(' '));
      if (text == word) {
        row = i;
        return true;
      }
    }
  error = "the list has no row " + QuoteText(word);
  return false;
}

}  // namespace

// Needs at least one word. is_action tells Run whether this line must have used up the answers
// queued before it; Run passes it in as false, and the answer and query verbs leave it so.
bool UiScript::Execute(const std::vector<std::string>& words, bool& is_action) {
  const std::string& verb = words[0];
  std::string error;
  auto need = [&](std::size_t min, std::size_t max, const char* usage) {
    // The limits count the verb itself, so (2, 2) means exactly one argument.
    if (words.size() < min || words.size() > max) {
      error = std::string("usage: ") + usage;
      return false;
    }
    return true;
  };
  auto backend_error = [&] { return Fail(backend_.LastError()); };

  if (verb == "window") {
    if (!need(1, 2, "window [CLASS-OR-TITLE]")) return Fail(error);
    if (words.size() == 1) {
      window_ = kNoHandle;
      window_name_.clear();
      return true;
    }
    WindowHandle w = backend_.FindTopWindow(words[1]);
    if (w == kNoHandle) return Fail("no window has the class or title " + QuoteText(words[1]));
    // The handle is what later lines use; the name is kept only for the message when the window is
    // gone. Another window with the same title is not picked up until the script says "window"
    // again.
    window_ = w;
    window_name_ = words[1];
    return true;
  }
  if (verb == "show") {
    std::string what = words.size() > 1 ? words[1] : "";
    // An explicit "" also gets here, but then there are two words and the usage error follows.
    if (what.empty()) {
      if (!need(1, 1, "show")) return Fail(error);
      WindowHandle w = CurrentWindow(error);
      if (w == kNoHandle) return Fail(error);
      Print(backend_.DumpWindow(w));
    } else if (what == "window") {
      if (!need(3, 3, "show window CLASS-OR-TITLE")) return Fail(error);
      WindowHandle w = backend_.FindTopWindow(words[2]);
      if (w == kNoHandle) return Fail("no window has the class or title " + QuoteText(words[2]));
      Print(backend_.DumpWindow(w));
    } else if (what == "menu") {
      if (!need(2, 2, "show menu")) return Fail(error);
      WindowHandle w = CurrentWindow(error);
      if (w == kNoHandle) return Fail(error);
      if (platform::GetWindowMenu(w) == kNoHandle) return Fail("the window has no menu bar");
      Print(backend_.DumpMenu(platform::GetWindowMenu(w)));
    } else if (what == "up") {
      Print(backend_.DumpUp());
    } else if (what == "console") {
      Print("console " + QuoteText(GetConsoleTitle()) + "\n");
    } else if (what == "windows") {
      for (WindowHandle w : platform::GetTopWindows())
        Print("window " + platform::GetClassName(w) + " " + QuoteText(platform::GetText(w)) +
              (platform::IsVisible(w) ? "" : " hidden") + "\n");
    } else {
      return Fail("show what? (nothing, window NAME, menu, up, console, windows)");
    }
    return true;
  }
  if (verb == "answer") {
    BoxAnswer a = BoxAnswer::kNone;
    if (!need(2, 2, "answer yes|no|ok|cancel") || !ParseAnswer(words[1], a))
      return Fail("usage: answer yes|no|ok|cancel");
    // With a box up the answer goes to it at once and is not noted; otherwise it is queued for a
    // box still to come.
    if (backend_.BoxIsUp()) return backend_.AnswerBox(a) || backend_error();
    backend_.QueueBoxAnswer(a);
    NoteQueued(AnswerKind::kBox);
    return true;
  }
  if (verb == "file") {
    if (!need(2, 2, "file PATH|cancel")) return Fail(error);
    std::optional<std::string> path;
    // An empty optional stands for cancelling. The word is matched in any case, so a file with
    // just that name needs a path in front, such as ./cancel.
    if (Lower(words[1]) != "cancel") path = words[1];
    if (backend_.FileDialogIsUp()) return backend_.AnswerFileDialog(path) || backend_error();
    backend_.QueueFileAnswer(path);
    NoteQueued(AnswerKind::kFile);
    return true;
  }
  if (verb == "pick") {
    PopupChoice choice;
    if (!ParseChoice(words, 1, choice, error)) return Fail(error);
    if (backend_.PopupIsUp()) return backend_.AnswerPopup(choice) || backend_error();
    backend_.QueuePopupChoice(choice);
    NoteQueued(AnswerKind::kPopup);
    return true;
  }
  if (verb == "key") {
    if (!need(2, 3, "key [CONTROL] KEY")) return Fail(error);
    int key = 0;
    char ch = 0;
    if (!ParseKey(words.back(), key, ch)) return Fail("unknown key " + QuoteText(words.back()));
    WindowHandle target = kNoHandle;
    if (words.size() == 3) {
      target = Control(words[1], error);
      if (target == kNoHandle) return Fail(error);
    }
    // This must be read before the press, which may end the wait. A key that answers a wait is an
    // answer, not an action, so it is not checked against the answers queued earlier.
    is_action = !backend_.WaitingForKey();
    return backend_.PressKey(target, key, ch) || backend_error();
  }

  // Every verb from here on is an action, including wait and the added ones: an answer queued just
  // before must be taken while it runs.
  is_action = true;
  if (verb == "choose") {
    PopupChoice choice;
    if (!ParseChoice(words, 1, choice, error)) return Fail(error);
    WindowHandle w = CurrentWindow(error);
    if (w == kNoHandle) return Fail(error);
    // "none" passes ParseChoice, but a menu bar has nothing to dismiss, so an empty choice is
    // refused here.
    if (choice.path.empty() && choice.command == 0) return Fail("usage: choose COMMAND|TEXT...");
    bool ok = choice.path.empty() ? backend_.ChooseMenuCommand(w, choice.command)
                                  : backend_.ChooseMenuPath(w, choice.path);
    return ok || backend_error();
  }
  if (verb == "click" || verb == "right-click" || verb == "shift-click" ||
      verb == "double-click") {
    // Three words are refused because "row" and "at" each need a value after them.
    if (!need(2, 4, "click CONTROL [row ROW | at POSITION]") || (words.size() == 3) ||
        (words.size() == 4 && words[2] != "row" && words[2] != "at"))
      return Fail("usage: " + verb + " CONTROL [row ROW | at POSITION]");
    WindowHandle c = Control(words[1], error);
    if (c == kNoHandle) return Fail(error);
    if (words.size() == 4 && words[2] == "at") {
      // A click on the character at POSITION of an edit: the caret goes there first.
      int at = 0;
      ControlKind kind = platform::GetKind(c);
      if (kind != ControlKind::kEdit && kind != ControlKind::kRichEdit)
        return Fail(QuoteText(words[1]) + " is not an edit");
      int length = static_cast<int>(platform::GetText(c).size());
      // A position equal to the length is allowed and puts the caret after the last character.
      // Positions count the bytes of the text.
      if (!ParseInt(words[3], at) || at < 0 || at > length)
        return Fail("no position " + QuoteText(words[3]) + " in a text of " +
                    std::to_string(length) + " characters");
      // The empty range moves the caret before the click is sent, so code that runs on the click
      // already sees the new position.
      platform::EditSetSelection(c, {at, at});
      bool ok = verb == "double-click" ? backend_.DoubleClick(c) : backend_.Click(
          c, verb == "right-click" ? MouseButton::kRight : MouseButton::kLeft,
          verb == "shift-click" ? unsigned{kModShift} : 0u);
      return ok || backend_error();
    }
    MouseButton button = verb == "right-click" ? MouseButton::kRight : MouseButton::kLeft;
    unsigned mods = verb == "shift-click" ? unsigned{kModShift} : 0u;
    bool ok = false;
    if (words.size() == 4) {
      int row = -1;
      if (!FindRow(c, words[3], row, error)) return Fail(error);
      ok = verb == "double-click" ? backend_.DoubleClickRow(c, row)
                                  : backend_.ClickRow(c, row, button, mods);
    } else {
      ok = verb == "double-click" ? backend_.DoubleClick(c) : backend_.Click(c, button, mods);
    }
    return ok || backend_error();
  }
  if (verb == "type") {
    if (!need(3, 3, "type CONTROL TEXT")) return Fail(error);
    WindowHandle c = Control(words[1], error);
    if (c == kNoHandle) return Fail(error);
    return backend_.TypeText(c, words[2]) || backend_error();
  }
  if (verb == "close") {
    if (!need(1, 1, "close")) return Fail(error);
    WindowHandle w = CurrentWindow(error);
    if (w == kNoHandle) return Fail(error);
    return backend_.RequestClose(w) || backend_error();
  }
  if (verb == "wait") {
    int ms = 0;
    if (!need(2, 2, "wait MILLISECONDS") || !ParseInt(words[1], ms) || ms < 0)
      return Fail("usage: wait MILLISECONDS");
    backend_.AdvanceTime(ms);
    return true;
  }
  // The built-in verbs were compared before, so an added verb with the same name is never reached.
  // An added verb that returns false must fill error, which becomes the message.
  if (auto it = verbs_.find(verb); it != verbs_.end()) {
    std::vector<std::string> rest(words.begin() + 1, words.end());
    return it->second(rest, error) || Fail(error);
  }
  is_action = false;
  return Fail("unknown action " + QuoteText(verb));
}

}  // namespace quarn::platform
