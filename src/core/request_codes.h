// The numbers of the primitives that the windows (the Browser, its dialogs, the input boxes,
// Settings, the show windows and their callbacks) request through the bridge: one place for
// them, so that a caller and the bridge cannot disagree on a number.
//
// Invariant: each value is the primitive's number in the primitive table, which is what the
// bridge dispatches on; names that stand for the same number are the same primitive reached
// under another selector (gc: also sent as gs:, trace_off: with its group).
#pragma once

namespace quarn {

inline constexpr int kPrimLoad = 1;
inline constexpr int kPrimClose = 3;
inline constexpr int kPrimMkw = 4;
inline constexpr int kPrimChw = 5;
inline constexpr int kPrimIsA = 10;
inline constexpr int kPrimGv = 11;
inline constexpr int kPrimNew = 12;
inline constexpr int kPrimObidx = 14;
inline constexpr int kPrimNarc = 15;
inline constexpr int kPrimDarc = 16;
inline constexpr int kPrimDm = 18;
inline constexpr int kPrimDs = 19;
inline constexpr int kPrimGm = 21;
inline constexpr int kPrimGc = 23;
inline constexpr int kPrimGs = kPrimGc;
inline constexpr int kPrimPv = 26;
inline constexpr int kPrimRefer = 28;
inline constexpr int kPrimEval = 55;
inline constexpr int kPrimTraceOn = 59;
inline constexpr int kPrimTraceOff = 60;
inline constexpr int kPrimTraceGroup = kPrimTraceOff;  // trace_off: error_off: error_on:
inline constexpr int kPrimShow = 71;
inline constexpr int kPrimGev = 72;  // gev:, its result printed on standard output
inline constexpr int kPrimGetwldname = 125;
inline constexpr int kPrimGettrace = 144;
inline constexpr int kPrimPermit = 147;
inline constexpr int kPrimOne = 151;
inline constexpr int kPrimAll = 152;
inline constexpr int kPrimOneA = 153;
inline constexpr int kPrimAllD = 156;
inline constexpr int kPrimMktextfile = 157;
inline constexpr int kPrimGetcard = 158;
inline constexpr int kPrimMkcard = 159;
inline constexpr int kPrimMethod = 256;  // a method of the receiver, named by the selector

}  // namespace quarn
