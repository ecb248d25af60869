// The program driver: start-up, the start-up file, the read-eval-print loop that every textual
// entry point uses, the interrupt signal and the quit procedure.
//
// Invariants:
//  1. `init_interpreter` runs once per process (a second call answers 20).
//  2. Each pass of the read-eval loop owns one scratch pool and one variable list, from its
//     start to its end; nothing of a pass survives it but what was bound or stored.
//  3. The interrupt handler only sets the abort flag; the lexer and the evaluator poll it.
#pragma once

#include <string>

namespace quarn {

inline constexpr int kInitAlready = 20;
inline constexpr int kInitDatabaseNamed = 2;
inline constexpr char kFarewell[] = "                  ************ Bye Q U A R N ***********\n";

// The object database's side of the quit procedure and the pass upkeep, installed once a
// database can be open.
struct DriverHooks {
  int (*update_database)() = nullptr;   // writes the database back; 0 on success
  void (*abandon_operation)() = nullptr;  // after a failed evaluation
  void (*end_of_pass)() = nullptr;        // object-cache upkeep
};
void set_driver_hooks(DriverHooks hooks);
// The upkeep that ends every pass (object cache, generated names), for requests that run
// outside the read-eval loop (the windows' requests through the bridge).
void run_end_of_pass_upkeep();

int init_interpreter(const std::string& start_file);
// Writes an open database back before the program ends without the quit procedure (batch mode
// with a start-up file), so that changes made by the start-up file are not lost.
void update_before_exit();
int read_eval_loop();

// How the last pass of the read-eval loop ended: nothing read (an empty text, end of input),
// a line that did not read, an evaluation that failed, or results. In one-shot mode `echo` is
// the results as the loop printed them (re-readable, on one line) and `nil` tells whether they
// were NIL only; outside one-shot mode both stay empty.
enum class PassResult { kNothing, kSyntaxError, kFailed, kEvaluated };
struct PassOutcome {
  PassResult result = PassResult::kNothing;
  std::string echo;
  bool nil = false;
};
const PassOutcome& last_pass_outcome();
// Evaluates one text in one-shot mode (input box, Browser): the text is read and evaluated like
// a typed line; the reader returns to the file source afterwards.
int eval_one_shot(const std::string& text);

void install_interrupt_handler();
// Interactive line editing with a persistent history, when standard input is a terminal.
void use_line_editor(bool on);
// Prompts go through here, so that the line editor can show them itself.
void show_prompt(const char* text);

}  // namespace quarn
