// Shared routines of the tree requests: finding objects, changing world strings, building
// result lists. Internal to the tree.
//
// REQUIRES (every routine taking a Located): the rows it names are held by the caller's
// HoldSet, so that no other call of the request can evict them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "odb/tree/tree_request.h"
#include "odb/format/byte_order.h"
#include "odb/tree/tree_store.h"

namespace quarn {

// An object made resident: its world, main row, object block, record and Pool row.
struct Located {
  int32_t world = -1;
  int32_t mrow = -1;
  int32_t prow = -1;
  int32_t rec = -1;
  ObjectBlock* blk = nullptr;
};

enum class Where : uint8_t { kOk, kNoWorld, kWorldError, kNoObject };

// Finds object `name` of world `world`; on kWorldError *world_err is the tree error number.
Where locate(const char* world, const char* name, HoldSet& holds, Located* out, int* world_err);
// The same for a registered world by number.
Where locate_in(int32_t world, const char* name, HoldSet& holds, Located* out, int* world_err);
// Makes a search node resident; kNoObject when its object is gone (a defect arc).
Where resolve(const Node& n, HoldSet& holds, Located* out, int* world_err);
// Makes the main world resident: 0 or the tree error number of a world error.
int main_of(int32_t world, int32_t* mrow);

int world_error_of_main(int code);  // getmainworld code -> error number
int world_error_of_wstg(int code);  // getworld code -> error number
void set_world_error(TreeRequest& r, int err);

inline Wstg& wstg_of(const Located& l) { return tree().pool[l.prow].w; }
inline ObjectRecord& record_of(const Located& l) { return tree().pool[l.prow].w.rec[l.rec]; }
const char* object_name(const Located& l);
const char* world_text(int32_t world);
Node node_of(const Located& l);
void mark_changed(const Located& l);

// Result lists: name cells "name/world" in r.list_pool. False (error 15 set) on failure.
bool build_list(TreeRequest& r, const std::vector<std::string>& names);
std::string id_text(const std::string& name, int32_t world);
void copy_out(char* buf, std::size_t size, const char* text);

// The kind letter (m, d, w) a property request asks for: its code's offset from the first code
// of its group of three (0, 3, 9, 21, 31, 34, 37, 40, 47, 109).
uint8_t kind_of_request(int code);

// --- Objects -------------------------------------------------------------------------------
enum class InOb : uint8_t { kOk, kExists, kNoMemory, kWorldError };
// in_ob: places a new object of kind `kind` in world `world` (resident at mrow), preferring
// object block `preferred` (-1: none). The record is fresh: no arcs, first block -1.
InOb in_ob(int32_t mrow, const char* name, uint8_t kind, int32_t preferred, HoldSet& holds,
           Located* out, int* world_err);
// ou_ob: removes an object without sons from the tree (its father arcs must be gone).
void ou_ob(const Located& l);
// Builds the empty database with the system world: 0, 1 cannot create, 2 no system world.
int init_tree(int32_t first_block);

// --- World strings -------------------------------------------------------------------------
// The property entry (block, entry) of `name` with kind letter `kind`, or false.
bool prop_find(const Wstg& w, const char* name, uint8_t kind, int* block, int* entry);
// Tells prop_find's places of an entry just taken (PropertyBlock::take).
void note_prop_place(const Wstg& w, const char* name, uint8_t kind, int32_t block, int32_t entry);
bool holds_prop(const Wstg& w, int rec, const char* name, uint8_t kind, int32_t* own);
void wstg_release_name(Wstg& w, NamePos pos);
void main_release_name(MainWorld& mw, NamePos pos);
// Appends an Awtab entry naming `other` to the list at *head: 0 ok, 1 exists, 2 no memory.
int aw_append(Wstg& w, int32_t* head, const Node& other);
// Removes the entry naming (world, name) from the list at *head; false when there is none.
bool aw_remove(Wstg& w, int32_t* head, int32_t world, const char* name);
// The nodes of the list at *head, in stored order.
std::vector<Node> aw_nodes(const Wstg& w, int32_t head);
// Calls visit(entry) for each Awtab entry of the list at *head, in stored order, without
// building the nodes (the searches look at most entries only to skip them).
template <typename Visit>
void for_each_aw(const Wstg& w, int32_t head, Visit visit) {
  for (int32_t e = head, steps = 0; e != -1 && steps <= static_cast<int32_t>(w.awtab.size());
       e = w.awtab[e].next, ++steps)
    visit(w.awtab[e]);
}
// The node an Awtab entry names.
Node aw_node(const Wstg& w, const AwtabEntry& e);
// Renumbers the records of a Wstg in topological order.
void topsort(Wstg& w);
// Recomputes every ancestor row from the father rows.
void V_delbits(Wstg& w);
// Records of a Wstg in order of falling dense number, among `mask`. At most one per record, so
// they fit in place: every search step asks for them.
struct DenseList {
  int rec[kObjectsPerWstg];
  int count = 0;
  const int* begin() const { return rec; }
  const int* end() const { return rec + count; }
};
DenseList by_dense_desc(const Wstg& w, uint16_t mask);

// --- Graph (tree_graph.cpp) ----------------------------------------------------------------
// is-a: 0 yes, 7 no, or a world error number (*world_error set).
int isa(const Node& obj, const Node& target, int* world_err, bool* world_error);
// The next holder of a search context: 0 found (*out), 1 no more, 4 no memory, or a world
// error (*world_err set, result 2).
int next_holder(SearchCtx& ctx, Node* out, int32_t* own, int* world_err);

void op_add_arc(TreeRequest& r);
void op_remove_arc(TreeRequest& r);
void op_fathers_sons(TreeRequest& r, bool fathers);
void op_isa(TreeRequest& r);
void op_search(TreeRequest& r);
void op_iter_start(TreeRequest& r);
void op_iter_next(TreeRequest& r);
void op_ancestor_holders(TreeRequest& r);
void op_descendant_holders(TreeRequest& r);

}  // namespace quarn
