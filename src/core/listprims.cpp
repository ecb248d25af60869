#include "core/prims.h"

namespace quarn {

void register_list_prims() {}

}  // namespace quarn
