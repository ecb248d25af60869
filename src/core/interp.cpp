#include "core/interp.h"

namespace quarn {

Interp g;
volatile std::sig_atomic_t g_abort = 0;

}  // namespace quarn
