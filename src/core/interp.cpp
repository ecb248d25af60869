#include "core/interp.h"

#include <sys/resource.h>

namespace quarn {

Interp g;
volatile std::sig_atomic_t g_abort = 0;

namespace {

// What evaluation may use of the stack limit; the rest is left to the routines below the last
// check (printing, the C library) and to the sanitizers' larger frames.
constexpr std::uintptr_t kFallbackStack = 8u << 20;

std::uintptr_t here() {
  char probe = 0;
  return reinterpret_cast<std::uintptr_t>(&probe);
}

}  // namespace

void set_stack_base() {
  rlimit limit{};
  std::uintptr_t size = kFallbackStack;
  if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    size = static_cast<std::uintptr_t>(limit.rlim_cur);
  g.stack_base = here();
  g.stack_budget = size / 2;
}


}  // namespace quarn
