#include "host/window_session.h"

#include "browser/browser.h"

namespace quarn {
namespace {
WindowProgram registered = nullptr;
}  // namespace

void set_window_program(WindowProgram program) { registered = program; }
WindowProgram window_program() { return registered; }

void register_window_programs() {
  set_window_program(run_browser);
}

}  // namespace quarn
