// The bridge from the windows to the interpreter: `sy_funcall` builds one message from texts
// (receiver, selector, up to two arguments), runs it through the handler that its code names
// or through the evaluator, and leaves the outcome in `sy_status`, `sy_result`, the show
// buffer and, for the listing requests, the display lists (display_list.h).
//
// Invariants:
//  1. `sy_status` is reset to kStatusValue at the start of every call; after a call that
//     returned 0 it tells whether there was a value (kStatusValue), none (kStatusNoValue), or
//     NIL / an empty list (kStatusNil). A failing call leaves it as reset.
//  2. `sy_result` is a copy in the bridge's own pool: it stays valid until the next call,
//     whatever the release flag says about the call's temporary cells.
//  3. A call saves the chain of variable lists in use and restores it before it returns: the
//     bindings of an evaluation that a window request interrupts are untouched.
//  4. A call made while no evaluation runs ends like a pass of the read-eval loop (object-cache
//     upkeep); a nested call (a window opened by a running program) does not, so that objects
//     in use by the outer evaluation stay cached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/value.h"

namespace quarn {

inline constexpr int kBridgeMethodCode = 256;  // a method defined in the language
inline constexpr std::size_t kBridgeReceiverMax = 139;

inline constexpr uint16_t kStatusValue = 0;
inline constexpr uint16_t kStatusNoValue = 1;
inline constexpr uint16_t kStatusNil = 2;

// Bridge codes that stand for a group of selectors sharing one handler.
inline constexpr int kBridgeTraceGroup = 60;  // trace_off: error_on: error_off: (variants 1, 4, 3)
inline constexpr int kBridgeGev = 72;         // gev: through the handler of gv:
inline constexpr int kBridgeListGroup = 74;   // gw: gow: topobj: tracedworlds: tracedobjects:

inline constexpr char kBridgeFarewell[] = "                   &*********** Bye Q U A R N **********\n";

extern uint16_t sy_status;
extern Val* sy_result;

// The call (see the header comment). `output`: null prints a generic result into the show
// buffer; standard output gets a line feed after the call. `release`: nonzero releases the
// call's temporary cells at its end (otherwise they go at the start of the next call).
// `variant`: handed to the handler. An argument text beginning with a double quote becomes a
// string of the text up to the closing quote, which is overwritten with a NUL in the caller's
// buffer; any other text becomes a name. Returns 0 when the handler or evaluation succeeded,
// 1 when it failed.
int sy_funcall(std::FILE* output, int release, int variant, int code, const char* receiver,
               const char* selector, char* arg1, char* arg2);

// How the program ends after a `close:` sent through the bridge (default: exit status 0).
// Tests install their own to observe the shutdown without leaving the process.
using BridgeExit = void (*)(int status);
void set_bridge_exit(BridgeExit exit_fn);
// Ends the program through the installed exit (the Browser's fatal catalogue errors use it too).
void bridge_exit(int status);

// Releases the bridge's pools (sy_result becomes null). Tests and the program's end.
void reset_bridge();

}  // namespace quarn
