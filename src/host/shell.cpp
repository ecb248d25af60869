#include "core/prims.h"

namespace quarn {

void register_shell_prims() {}

}  // namespace quarn
