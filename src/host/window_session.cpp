#include "host/window_session.h"

namespace quarn {
namespace {
WindowProgram registered = nullptr;
}  // namespace

void set_window_program(WindowProgram program) { registered = program; }
WindowProgram window_program() { return registered; }

void register_window_programs() {
  // The Browser registers itself here: set_window_program(browser_start).
}

}  // namespace quarn
