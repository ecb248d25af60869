// The world and database primitives: init: load: save: close: mkw: chw: delw:, the listings
// gaw: gw: gow: tracedworlds: tracedobjects: topobj: getdir:, and the trace and error switches
// trace_on: trace_off: error_on: error_off: gettrace:.
//
// register_database_prims registers these and the object primitives (object_prims.h) and
// installs the database's side of the driver (database.h).
#pragma once

#include <string>

#include "core/eval.h"

namespace quarn {

void register_database_prims();

// Reads and evaluates every expression of the QUARN source file `path` in turn, until its end
// or until an evaluation fails. 0 when the file ran to its end; 1 when it cannot be opened;
// 2 when an expression could not be read or failed.
int run_source_file(const std::string& path, Ctx& cx);

}  // namespace quarn
