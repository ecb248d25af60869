#include "core/prims.h"

namespace quarn {

void register_file_prims() {}

}  // namespace quarn
