#include "host/shell.h"

#include <cstdio>
#include <cstdlib>

#include "core/eval.h"
#include "core/fileprims.h"
#include "core/interp.h"
#include "core/pool.h"
#include "core/prims.h"
#include "core/catalogue.h"
#include "host/output.h"

namespace quarn {
namespace {

constexpr int kCodeShell = 67;
constexpr int kMsgShellTrace = 393;
constexpr int kMsgNotAString = 392;

// Prints a diagnostic of this primitive that has no catalogue number, under the same rule as
// catalogue diagnostics: only while error reporting is on.
void report(const char* text) {
  if (g.error_report) std::fputs(text, error_stream());
}

// The text of the optional file argument; false (with a diagnostic) when it is not usable.
bool argument_file_text(const Val* arg, std::string* out) {
  if (is_name_like(arg) || arg->Typ == T_STRING) {
    *out = text_of(arg);
  } else if (is_number_type(arg->Typ)) {
    char buf[32];
    number_text(arg, buf, sizeof buf);
    *out = buf;
  } else {
    out->clear();
  }
  if (!out->empty()) return true;
  report("shell: the file argument must be a name or a string\n");
  return false;
}

// Runs the command with the output file suspended around it (invariant 3).
void run_command_line(const std::string& line, bool output_file_open) {
  if (output_file_open) suspend_output_file();
  std::fflush(stdout);
  std::fflush(stderr);
  flush_database_files();
  int status = std::system(line.c_str());
  (void)status;  // the command's own success is not the primitive's business
  set_console_title(kConsoleTitle);
  if (output_file_open) resume_output_file();
}

int prim_shell(int, Val** result, Val* receiver_expr, Val* selector, Ctx& cx) {
  if (g.prim_trace) msg_print(kMsgShellTrace);
  std::fflush(stdout);
  if (g.trace_on) g.argtrace = 1;
  Val* receiver = nullptr;
  Val* args = eval_message_parts(&receiver, receiver_expr, selector, cx);
  if (args == nullptr) return PRIM_FAIL;
  Val* sel = skip_comments(selector);
  if (!is_one(args) && args->Typ == T_NIL && (sel == nullptr || !is_prim_type(sel->Typ)))
    return give_nil(result, cx);  // not sent as a primitive: eval_message_parts reported it
  if (receiver == nullptr || receiver->Typ != T_STRING || receiver->next != nullptr ||
      receiver->tep == nullptr) {
    err_print(kMsgNotAString);
    return give_nil(result, cx);
  }
  std::string file;
  bool has_file = !is_one(args) && args->Typ != T_NIL;
  if (has_file && !argument_file_text(args, &file)) return give_nil(result, cx);
  bool output_file_open = current_output_file() != nullptr;
  std::string output_path = output_file_open ? current_output_path() : std::string();
  std::optional<std::string> line =
      assemble_command_line(text_of(receiver), has_file ? &file : nullptr, output_path);
  if (!line) {
    report("shell: the command line would be longer than 127 characters\n");
    return give_nil(result, cx);
  }
  run_command_line(*line, output_file_open);
  return give_value(result, receiver);
}

}  // namespace

std::string shell_quote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  quoted += '\'';
  return quoted;
}

std::optional<std::string> assemble_command_line(std::string_view command,
                                                 const std::string* argument_file,
                                                 const std::string& output_path) {
  std::string line(command);
  if (argument_file != nullptr) line += "  >  " + shell_quote(*argument_file);
  if (!output_path.empty()) line += "  >>  " + shell_quote(output_path);
  if (line.size() > kMaxCommandLine) return std::nullopt;
  return line;
}

void register_shell_prims() { register_prim(kCodeShell, prim_shell); }

}  // namespace quarn
