#include "odb/slot_prims.h"

namespace quarn {

void register_slot_method_prims() {}

}  // namespace quarn
