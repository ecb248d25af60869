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

int init_interpreter(const std::string& start_file);
// Writes an open database back before the program ends without the quit procedure (batch mode
// with a start-up file), so that changes made by the start-up file are not lost.
void update_before_exit();
int read_eval_loop();
// Evaluates one text in one-shot mode (input box, Browser): the text is read and evaluated like
// a typed line; the reader returns to the file source afterwards.
int eval_one_shot(const std::string& text);

void install_interrupt_handler();
// Interactive line editing with a persistent history, when standard input is a terminal.
void use_line_editor(bool on);
// Prompts go through here, so that the line editor can show them itself.
void show_prompt(const char* text);

}  // namespace quarn
