/*
 * Runs a window's request as an evaluation of its own. window_call builds a chained message from
 * texts in a scratch pool, evaluates it under a fresh variable list with stepping and tracing off,
 * and copies the outcome into a WindowCallResult before both are released. method_list_cell
 * evaluates nothing and only looks up a stored cell.
 */
#include "showwin/window_call.h"

#include <cstdio>
#include <string>

#include "core/debugger.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/pool.h"
#include "core/prims.h"
#include "core/printer.h"
#include "core/varl.h"
#include "odb/prims/slot_prims.h"

namespace quarn::showwin {
namespace {

// An argument text as the windows hand it over (invariant 1).
Val* argument_cell(const std::string& text, spkette* sp) {
  // "\"a b\"" becomes the string a b, and anything after the second quote is dropped. Without a
  // second quote the rest of the text is taken; a lone quote character stays a name.
  if (text.size() >= 2 && text.front() == '"') {
    std::size_t close = text.find('"', 1);
    std::string inside = text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    return new_text(T_STRING, inside.c_str(), sp);
  }
  return new_text(T_NAME, text.c_str(), sp);
}

Val* selector_cell(const std::string& selector, spkette* sp) {
  int code = prim_code(selector.c_str());
  return new_text(code >= 0 ? T_PRIM + code : T_NAME, selector.c_str(), sp);
}

// The cells of the message, chained; null when memory ran out.
Val* message_cells(std::string_view receiver, std::string_view selector,
                   const std::vector<std::string>& args, spkette* sp) {
  Val* first = argument_cell(std::string(receiver), sp);
  Val* sel = selector_cell(std::string(selector), sp);
  if (first == nullptr || sel == nullptr) return nullptr;
  first->next = sel;
  Val* last = sel;
  for (const std::string& a : args) {
    Val* c = argument_cell(a, sp);
    // Cells built so far need no cleanup here, since they belong to the pool that window_call
    // releases on this path too.
    if (c == nullptr) return nullptr;
    last->next = c;
    last = c;
  }
  return new_list(first, sp);
}

// A window's request is not part of the evaluation it may interrupt: it is neither stepped nor
// traced, and the debugger and trace state of that evaluation are as before when it returns.
class QuietEvaluation {
 public:
  QuietEvaluation() : debug_(g_debug), trace_on_(g.trace_on), argtrace_(g.argtrace) {
    g_debug.state = kDebugOff;
    g.trace_on = false;
  }
  ~QuietEvaluation() {
    // The display is carried over the restore, so show windows enabled or disabled during the
    // request stay that way.
    BreakDisplay* display = g_debug.display;
    g_debug = debug_;
    g_debug.display = display;
    g.trace_on = trace_on_;
    g.argtrace = argtrace_;
  }
  QuietEvaluation(const QuietEvaluation&) = delete;
  QuietEvaluation& operator=(const QuietEvaluation&) = delete;

 private:
  Debugger debug_;
  bool trace_on_;
  decltype(g.argtrace) argtrace_;
};

}  // namespace

WindowCallResult window_call(std::string_view receiver, std::string_view selector,
                             const std::vector<std::string>& args, bool print) {
  WindowCallResult out;
  // Declared first, so the debugger and trace state come back on every return, after the list and
  // pool are released.
  QuietEvaluation quiet;
  spkette sp{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
  varl* vl = mkvlist();
  if (vl == nullptr) {
    out.failed = true;
    return out;
  }
  enter_used(vl);
  Val* message = message_cells(receiver, selector, args, &sp);
  Val* result = nullptr;
  if (message != nullptr) {
    EvalRec er;
    Block* pos = nullptr;
    Ctx cx{vl, &er, &pos, &sp};
    result = evaluate(message, cx);
  }
  // Null stands both for a message that could not be built and for a failed evaluation.
  if (result == nullptr) {
    out.failed = true;
  } else {
    out.nil = all_nil(result);
    // The text must be made before release_pool, as the result may consist of cells from that
    // pool.
    out.text = print_to_string(result, kModeReadable, false);
    if (print) {
      std::printf("%s\n", out.text.c_str());
      std::fflush(stdout);
    }
  }
  leave_used(vl);
  release_varl(vl);
  release_pool(&sp);
  return out;
}

// The views need not be null-terminated, hence the temporary strings, which live until the lookup
// returns.
const Val* method_list_cell(std::string_view receiver, std::string_view method, int n) {
  return stored_method_list(std::string(receiver).c_str(), std::string(method).c_str(), n);
}

}  // namespace quarn::showwin
