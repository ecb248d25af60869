#include "core/driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <editline/readline.h>

#include "core/eval.h"
#include "core/interp.h"
#include "core/pool.h"
#include "core/prims.h"
#include "core/printer.h"
#include "core/reader.h"
#include "core/varl.h"
#include "core/varnames.h"
#include "core/catalogue.h"
#include "host/output.h"

namespace quarn {
namespace {

DriverHooks hooks;
PassOutcome last_outcome;
bool line_editor = false;
std::string pending_prompt;
std::string history_path;

void on_interrupt(int) { g_abort = 1; }

// --- line editing ----------------------------------------------------------------------------

std::string user_data_dir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/')
    return std::string(xdg) + "/quarn";
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
    return std::string(home) + "/.local/share/quarn";
  return {};
}

void make_dirs(const std::string& path) {
  for (std::size_t i = 1; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0700);
}

bool read_edited_line(char** line) {
  std::string prompt = pending_prompt;
  pending_prompt.clear();
  char* text = readline(prompt.c_str());
  if (text == nullptr) return false;
  if (text[0] != '\0') {
    add_history(text);
    if (!history_path.empty()) append_history(1, history_path.c_str());
  }
  *line = text;
  return true;
}

// --- passes ------------------------------------------------------------------------------------

void print_prompt(const char* format) {
  ++g.prompt_counter;
  char text[32];
  std::snprintf(text, sizeof text, format, g.prompt_counter);
  show_prompt(text);
}

// Discards the rest of the current line after a syntax error, so that one bad line costs
// nothing of the lines after it.
void skip_rest_of_line() {
  while (current_char() != '\n' && current_char() != kEndOfInput) read_char();
}

void print_results(const Val* results) {
  std::FILE* out = current_output_file();
  print_value(results, 0, nullptr, kModeReadable, false, out != nullptr ? out : stdout);
  if (out != nullptr && out != stdout) std::fputc('\n', out);
  std::fputs("\n\r", stdout);
  std::fflush(stdout);
}

// Evaluates every value of the line in turn (comments are kept for the echo of the reader but
// are no values); the chain of results, NIL for a line of comments only, or null on failure.
Val* evaluate_line(Val* line, Ctx& cx) { return eval_each(line, nullptr, cx); }

void quit_procedure() {
  if (g.odb_open && hooks.update_database != nullptr) {
    if (g.odb_changed) {
      // Only a write-back that is durable on disk is announced as done (a close that only
      // failed to reach the parent directory has written everything).
      if (hooks.update_database() == 0 || !g.odb_open) std::printf("Object DataBase is updated!\n");
    } else {
      std::printf("Update? yes ");
      std::fflush(stdout);
      hooks.update_database();
    }
  }
}

// One pass: read a line of values, evaluate them, echo the results. The outcome is noted for
// the callers of one-shot mode, which show it in their own windows.
void run_pass(spkette* sp, varl* vl) {
  last_outcome = PassOutcome{};
  int t = next_token();
  if (t != 0) {
    // The end of a one-shot text is not the end of the program's input: an empty text or an
    // unclosed string sent from a window must not end the program at the next pass.
    bool at_end = t == -1 || current_char() == kEndOfInput;
    if (at_end && (!g.one_shot || g_abort)) g.quit_request = 2;
    else if (!at_end) skip_rest_of_line();
    if (t != -1) last_outcome.result = PassResult::kSyntaxError;
    return;
  }
  g.evaluating = true;
  Val* line = read_value(sp, true, true);
  if (line == nullptr) {
    if (current_char() == kEndOfInput || g_abort) {
      if (g_abort || !g.one_shot) g.quit_request = 2;
      // A one-shot text that ends inside an expression or a string did not read.
      else last_outcome.result = PassResult::kSyntaxError;
      return;
    }
    err_print(27);
    skip_rest_of_line();
    last_outcome.result = PassResult::kSyntaxError;
    return;
  }
  if (is_one(line)) return;
  EvalRec er;
  Block* pos = nullptr;
  Ctx cx{vl, &er, &pos, sp};
  Val* results = evaluate_line(line, cx);
  if (results == nullptr) {
    set_file_source(stdin);
    err_print(30);
    if (g.odb_open && hooks.abandon_operation != nullptr) hooks.abandon_operation();
    last_outcome.result = PassResult::kFailed;
    return;
  }
  last_outcome.result = PassResult::kEvaluated;
  if (g.one_shot) {
    last_outcome.echo = print_to_string(results, kModeReadable, false);
    last_outcome.nil = all_nil(results);
  }
  print_results(results);
}

}  // namespace

void set_driver_hooks(DriverHooks h) { hooks = h; }

void run_end_of_pass_upkeep() {
  if (hooks.end_of_pass != nullptr) hooks.end_of_pass();
}

const PassOutcome& last_pass_outcome() { return last_outcome; }

void update_before_exit() {
  if (g.odb_open && hooks.update_database != nullptr) hooks.update_database();
}

void show_prompt(const char* text) {
  if (line_editor) {
    pending_prompt = text;
    return;
  }
  std::fputs(text, stdout);
  std::fflush(stdout);
}

void use_line_editor(bool on) {
  line_editor = on;
  if (!on) {
    set_stdin_line_provider(nullptr);
    return;
  }
  using_history();
  std::string dir = user_data_dir();
  if (!dir.empty()) {
    make_dirs(dir);
    history_path = dir + "/history";
    read_history(history_path.c_str());
    if (::access(history_path.c_str(), F_OK) != 0) write_history(history_path.c_str());
  }
  set_stdin_line_provider(read_edited_line);
}

void install_interrupt_handler() {
  struct sigaction sa {};
  sa.sa_handler = on_interrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a read waiting for input returns, so the loop sees the flag
  sigaction(SIGINT, &sa, nullptr);
}

int read_eval_loop() {
  for (;;) {
    g_abort = 0;
    if (g.quit_request != 0) {
      quit_procedure();
      if (g.quit_request == 2) {
        std::fputs(kFarewell, stdout);
        std::fflush(stdout);
        g.quit_request = 0;
        return 0;
      }
      g.quit_request = 0;
    }
    spkette sp{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
    varl* vl = mkvlist();
    if (vl == nullptr) {
      err_print(29);
      return 1;
    }
    enter_used(vl);
    if (!g.one_shot) set_file_source(stdin);
    if (g.max_trace_depth < 0) g.max_trace_depth = -g.max_trace_depth;
    g.evaluating = false;
    g.msg_depth = 0;
    g.trace_on = (g.trace_options & (kTraceMessages | kTraceDetail)) ==
                 (kTraceMessages | kTraceDetail);
    run_pass(&sp, vl);
    if (g.quit_request == 0 || g.one_shot) {
      // fallthrough to the end of the pass below
    }
    set_file_source(stdin);
    release_all_varls();
    release_pool(&sp);
    g.evaluating = false;
    if (g.quit_request == 0 || g.one_shot) print_prompt("%ld>");
    if (hooks.end_of_pass != nullptr) hooks.end_of_pass();
    if (g.one_shot) {
      g.one_shot = false;
      return 0;
    }
    if (g.quit_request == 0) read_char();
  }
}

int eval_one_shot(const std::string& text) {
  std::string buffer = text + "\n\xff";
  ReaderState saved = save_reader();
  set_string_source(buffer.c_str());
  g.one_shot = true;
  read_char();
  int rc = read_eval_loop();
  restore_reader(saved);
  set_file_source(stdin);
  return rc;
}

namespace {

bool readable_regular_file(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool path_exists(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0;
}

// A start file named as a database in the current directory moves the process to its parent.
int note_start_file(const std::string& name) {
  std::size_t slash = name.find_last_of("/\\");
  if (slash == std::string::npos) return 0;
  char cwd[512];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return 0;
  copy_cut(g.dbdir, sizeof g.dbdir, cwd);
  if (name.substr(0, slash) == cwd && name.find(".qrn", slash) != std::string::npos) {
    if (::chdir("..") == 0) return kInitDatabaseNamed;
  }
  return 0;
}

// Runs the start-up file line by line; only the first value of each line is evaluated.
int run_startup_file(std::FILE* f) {
  varl* vl = mkvlist();
  if (vl == nullptr) {
    err_print(29);
    return 1;
  }
  enter_used(vl);
  spkette sp{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
  int result = 0;
  set_file_source(f);
  for (;;) {
    g_abort = 0;
    Block* mark = pool_mark(&sp);
    if (mark == nullptr) {
      result = 1;
      break;
    }
    read_char();
    int t = next_token();
    if (t == -1) break;
    Val* line = t == 0 ? read_value(&sp, true, false) : nullptr;
    if (line == nullptr) {
      if (t != 0 && current_char() == kEndOfInput) break;
      err_print(27);
      break;
    }
    if (!is_one(line)) {
      EvalRec er;
      Block* pos = nullptr;
      Ctx cx{vl, &er, &pos, &sp};
      if (evaluate(line, cx) == nullptr) {
        result = 1;
        break;
      }
    }
    rewind_to_mark(mark, &sp);
  }
  set_file_source(stdin);
  release_pool(&sp);
  release_all_varls();
  return result;
}

}  // namespace

int init_interpreter(const std::string& start_file) {
  trace_routine(24);
  g.dbdir[0] = '\0';
  int result = start_file.empty() ? 0 : note_start_file(start_file);
  install_interrupt_handler();
  g.prompt_counter = 0;
  if (g.system_world[0] != '\0') return kInitAlready;
  std::snprintf(g.system_world, sizeof g.system_world, "TAVI");
  if (build_prim_index() != 0) {
    err_print(25);
    return 1;
  }
  if (refill_free_list() != 0) return 1;
  init_var_table();
  const char* home = std::getenv("HOME");
  std::string path = std::string(home != nullptr ? home : "") + "/.tavi";
  if (home == nullptr || !path_exists(path.c_str())) {
    print_prompt("%ld> ");
    if (g.batch) {
      set_file_source(stdin);
      read_char();
      read_eval_loop();
    }
    return result;
  }
  std::FILE* f = readable_regular_file(path.c_str()) ? std::fopen(path.c_str(), "r") : nullptr;
  if (f == nullptr) {
    err_print(257, {path.c_str()});
    return 0;
  }
  int rc = run_startup_file(f);
  std::fclose(f);
  if (rc != 0) return 1;
  print_prompt("%ld> ");
  return result;
}

}  // namespace quarn
