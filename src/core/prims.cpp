/*
 * Maps primitive selectors to codes and codes to handlers. The first lookup by name, code or
 * handler builds a chained hash index over the fixed table and then has each module register its
 * handlers, so lookups need no separate start-up call. Registrations land in the array that the
 * inline dispatch_prim reads. dispatch_prim does not trigger the build itself, so a code declines
 * until something has registered a handler for it.
 */
#include "core/prims.h"

#include <cstring>

#include "core/varnames.h"
#include "core/catalogue.h"

namespace quarn {
namespace {

// The primitive table in its stored order (code order, with gev: moved behind gs:). The codes
// are the language's: they are stored in cells (256 + code) and used by the windows' requests.
constexpr PrimEntry kTable[] = {
    {"init:", 0}, {"load:", 1}, {"save:", 2}, {"close:", 3}, {"mkw:", 4}, {"chw:", 5},
    {"delw:", 6}, {"gaw:", 7}, {"gw:", 8}, {"is:", 9}, {"<<<:", 10}, {"gv:", 11}, {"new:", 12},
    {"delob:", 13}, {"obidx:", 14}, {"narc:", 15}, {"darc:", 16}, {"am:", 17}, {"dm:", 18},
    {"ds:", 19}, {"as:", 20}, {"gm:", 21}, {"pc:", 22}, {"gc:", 23}, {"-gv:", 24}, {"gd:", 25},
    {"pv:", 26}, {"dv:", 27}, {"refer:", 28}, {"->:", 29}, {"index:", 30}, {"sub:", 31},
    {"enlist:", 32}, {"elem:", 33}, {"pat:", 34}, {"pbef:", 35}, {"paft:", 36}, {"count:", 37},
    {"+:", 38}, {"-:", 39}, {"*:", 40}, {"/:", 41}, {"%:", 42}, {"<:", 43}, {"<=:", 44},
    {"<>:", 45}, {">=:", 46}, {">:", 47}, {"==:", 48}, {"or:", 49}, {"and:", 50}, {"if:", 51},
    {"while:", 52}, {"do:", 53}, {"undo:", 54}, {"eval:", 55}, {"switch:", 56},
    {"test_on:", 57}, {"test_off:", 58}, {"trace_on:", 59}, {"trace_off:", 60},
    {"error_on:", 61}, {"error_off:", 62}, {"scan:", 63}, {"print:", 64}, {"fopen:", 65},
    {"fclose:", 66}, {"shell:", 67}, {"concat:", 68}, {"-=:", 69}, {"in:", 70}, {"show:", 71},
    {"gs:", 72}, {"gev:", 168}, {"frew:", 73}, {"gow:", 74}, {"+1:", 75}, {"-1:", 76},
    {"+=:", 77}, {"quote:", 78}, {"hd:", 79}, {"tl:", 80}, {"eqv:", 81}, {"map:", 82},
    {"not:", 83}, {">>>:", 84}, {"compile:", 85}, {"decompile:", 86}, {"pobidx:", 87},
    {"match:", 88}, {"xwin:", 89}, {"xcreateform:", 90}, {"xcreatebox:", 91},
    {"xcreatepaned:", 92}, {"xcreatebutton:", 93}, {"xaddcallback:", 94},
    {"xdeletewidget:", 95}, {"xupdateargs:", 96}, {"xremovecallback:", 97},
    {"xcreatetext:", 98}, {"xelsetotext:", 99}, {"xshowtotext:", 100}, {"xcreatelabel:", 101},
    {"xcleartext:", 102}, {"xremovemenucallbacks:", 103}, {"xcreatepulldown:", 104},
    {"xcreatepopup:", 105}, {"xupdatepulldown:", 106}, {"xupdatepopup:", 107},
    {"xpopup:", 108}, {"xcreatetoggle:", 109}, {"xtoggle:", 110}, {"xtextgetshow:", 111},
    {"xtextgetbuffer:", 112}, {"xgettogglestate:", 113}, {"xsettoggletrans:", 114},
    {"xsavetext:", 115}, {"xloadtext:", 116}, {"xgettext:", 117}, {"xgetselection:", 118},
    {"xgetarg:", 119}, {"xaddlistcallback:", 120}, {"xcreatelist:", 121},
    {"xmakelist:", 122}, {"-pv:", 123}, {"getobjname:", 124}, {"getwldname:", 125},
    {"xcreatepulldowntoggle:", 126}, {"xupdatepulldowntoggle:", 127}, {"chstr:", 128},
    {"getdir:", 129}, {"pf:", 130}, {"xcutbuf:", 131}, {"eucode:", 132}, {"xappear:", 133},
    {"xdisappear:", 134}, {"xcreatechain:", 135}, {"xcreateview:", 136},
    {"xchangereturn:", 137}, {"getenv:", 138}, {"setenv:", 139}, {"noundo:", 140},
    {"xbrowserstate:", 141}, {"xcalltextaction:", 142}, {"sqrt:", 143}, {"gettrace:", 144},
    {"tracedworlds:", 145}, {"tracedobjects:", 146}, {"permit:", 147}, {"priv:", 148},
    {"publ:", 149}, {"dump:", 150}, {"one:", 151}, {"all:", 152}, {"oneA:", 153},
    {"oneD:", 154}, {"allA:", 155}, {"allD:", 156}, {"mktextfile:", 157}, {"getcard:", 158},
    {"mkcard:", 159}, {"gf:", 160}, {"delcard:", 161}, {"attach:", 162}, {"dat:", 163},
    {"convertto:", 164}, {"notice:", 165}, {"query:", 166}, {"topobj:", 167},
    {"removeShow:", 169}, {"updateShow:", 170}, {"makeMenu:", 171}, {"<<<=:", 172},
    {"loop:", 173}, {"<-:", 174}, {"YesNo?:", 175}, {"listobj:", 176}, {"inside:", 177},
    {"listmsg:", 178}, {"delist:", 179}, {"guilayout:", 180}, {"guirealize:", 181},
    {"guidestroy:", 182}, {"guiredraw:", 183}, {"guiget:", 184}, {"guiset:", 185},
    {"guihide:", 186}, {"guishow:", 187}, {"@", -1},
};
// Leaves out the closing "@" entry, whose code -1 must never be used as an array index.
constexpr int kEntries = static_cast<int>(sizeof kTable / sizeof kTable[0]) - 1;
// Checks the count only: a code used twice would still pass, and would leave another code without
// a name.
static_assert(kEntries == kPrimCount, "one table entry per primitive code");

// Both arrays hold positions in kTable, not codes, with -1 for an empty bucket or the end of a
// chain.
int buckets[kPrimIndexBuckets];
int links[kPrimCount];
// Needed because position and code differ in part of the table: `frew:` has code 73 but stands at
// position 74, behind `gev:`.
const char* names_by_code[kPrimCount];
bool index_built = false;

PrimRegistration (&handlers)[kPrimCount] = prim_registrations;

}  // namespace

const PrimEntry* prim_table() { return kTable; }

// Gives nullptr for a code outside 0 to 187, which includes the -1 that prim_code returns for an
// unknown name.
const char* prim_name(int code) {
  if (code < 0 || code >= kPrimCount) return nullptr;
  if (!index_built) build_prim_index();
  return names_by_code[code];
}

// Resets the chains first, so a repeated call rebuilds them instead of linking entries twice; it
// also registers all handlers again.
int build_prim_index() {
  for (int& b : buckets) b = -1;
  for (int& l : links) l = -1;
  for (int i = 0; i < kEntries; ++i) {
    names_by_code[kTable[i].code] = kTable[i].text;
    int bucket = hash_name(kTable[i].text, kPrimIndexBuckets);
    if (buckets[bucket] < 0) {
      buckets[bucket] = i;
      continue;
    }
    // Colliding entries go to the end of the chain, keeping table order within a bucket.
    int e = buckets[bucket];
    while (links[e] >= 0) e = links[e];
    links[e] = i;
  }
  // Set before registration, so that a module calling prim_code or prim_handler while registering
  // does not start the build again without end.
  index_built = true;
  register_all_prims();
  return 0;
}

// Matches the whole selector with its colon: "gs:" gives 72, "gs" gives -1. `text` must not be
// null.
int prim_code(const char* text) {
  if (!index_built) build_prim_index();
  for (int e = buckets[hash_name(text, kPrimIndexBuckets)]; e >= 0; e = links[e])
    if (std::strcmp(kTable[e].text, text) == 0) return kTable[e].code;
  return -1;
}

// Replaces the whole record, so an earlier answering mark and direct handler are lost. Codes out
// of range are ignored silently.
void register_prim(int code, PrimHandler handler, int variant) {
  if (code < 0 || code >= kPrimCount) return;
  handlers[code] = {handler, variant, false, nullptr};
}

// A null handler is not marked as answering, since dispatch_prim declines for it.
void register_answering_prim(int code, PrimHandler handler, int variant) {
  if (code < 0 || code >= kPrimCount) return;
  handlers[code] = {handler, variant, handler != nullptr, nullptr};
}

// Must follow register_answering_prim for the same code; called earlier, it does nothing and
// reports nothing.
void register_direct_answer(int code, DirectHandler direct) {
  if (code < 0 || code >= kPrimCount || !handlers[code].always_answers) return;
  handlers[code].direct = direct;
}

// Builds the index for its side effect, the registration; the name chains play no part here.
PrimHandler prim_handler(int code) {
  if (code < 0 || code >= kPrimCount) return nullptr;
  if (!index_built) build_prim_index();
  return handlers[code].handler;
}

// A new module needs its call here, or its codes keep declining. If two modules register the same
// code, the later call wins.
void register_all_prims() {
  register_control_prims();
  register_arith_prims();
  register_variable_prims();
  register_list_prims();
  register_file_prims();
  register_shell_prims();
  register_notice_prims();
  register_database_prims();
  register_slot_prims();
  register_card_prims();
}

}  // namespace quarn
