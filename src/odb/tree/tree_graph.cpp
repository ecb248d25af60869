// The inheritance graph inside tree requests: adding and removing arcs, is-a, the searches for
// holders of a property along the arcs, and the lists of fathers and sons.
//
// An arc son -> father is stored one of three ways: inside one Wstg as a bit of the father
// matrix (with the ancestor matrix kept as its closure); between two Wstgs of one world as
// Awtab entries in the fathers-in-the-same-world list of the son and the sons list of the
// father; between worlds likewise in the other-worlds lists.
#include <cstdio>
#include <cstring>
#include <deque>

#include "odb/tree/tree_ops.h"

namespace quarn {
namespace {

// A null text equals nothing, not even another null, so op_add_arc and op_remove_arc treat a
// request that lacks a world name as one between different worlds.
bool same_text(const char* a, const char* b) {
  return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

using Visited = VisitMarks;

bool seen_at(const Visited& v, int32_t world, int32_t wstg, int32_t rec) {
  return (v.bits(world, wstg) & record_bit(rec)) != 0;
}

bool seen(const Visited& v, const Node& n) { return seen_at(v, n.world, n.wstg, n.rec); }

// `bits` may name several records at once: isa passes a whole ancestor row to mark it in one go.
void mark(Visited& v, int32_t world, int32_t wstg, uint16_t bits) { v.at(world, wstg) |= bits; }

// The node of record `rec` of the Wstg where `l` is.
Node sibling(const Located& l, int rec) {
  Node n;
  n.world = l.world;
  // A node's Wstg number is the block number plus one. op_descendant_holders marks its start
  // object with the same + 1; if the two differed, one object would have two marks and could be
  // visited twice.
  n.wstg = l.blk->number + 1;
  n.rec = rec;
  const char* t = tree().main[l.mrow].mw.nbtab.text(l.blk->entry[rec].name);
  n.name = t ? t : "";
  return n;
}

bool same_wstg(const Located& a, const Located& b) { return a.world == b.world && a.blk == b.blk; }

uint8_t world_flags(int32_t world) { return tree().reg.at(world).flags; }

// Takes the first element of `q` not yet visited, marking it; false when none is left.
bool take_unvisited(NodeQueue& q, Visited& v, Node* out) {
  while (!q.empty()) {
    Node n = std::move(q.front());
    q.pop_front();
    // Duplicates are dropped on leaving the queue: an object reached by two arcs may stand in it
    // twice, and the second copy finds its bit already set. A record number outside 0 to
    // kObjectsPerWstg - 1 is rejected before a bit is formed from it.
    if (n.rec < 0 || n.rec >= kObjectsPerWstg || seen(v, n)) continue;
    mark(v, n.world, n.wstg, record_bit(n.rec));
    *out = std::move(n);
    return true;
  }
  return false;
}

}  // namespace

// --- is-a ----------------------------------------------------------------------------------

int isa(const Node& obj, const Node& target, int* world_err, bool* world_error) {
  // Returns 0 when `obj` is `target` or inherits from it, 7 when it does not, and the world's
  // error number with *world_error set when a world on the way fails. The search climbs one Wstg
  // at a time and stops at the first path found.
  tree_trace("isa");
  *world_error = false;
  // q1 holds nodes in the target's world and q2 those in other worlds. q2 is drawn on only when q1
  // has nothing unvisited left.
  NodeQueue q1, q2;
  Visited visited;
  Node cur = obj;
  mark(visited, cur.world, cur.wstg, record_bit(cur.rec));
  for (;;) {
    HoldSet holds;
    Located l;
    int err = 0;
    Where w = resolve(cur, holds, &l, &err);
    if (w == Where::kWorldError) {
      *world_err = err;
      *world_error = true;
      return err;
    }
    // A node that no longer resolves is a dead end: nothing is queued from it and the search goes
    // on with the next one.
    if (w == Where::kOk) {
      Wstg& ws = wstg_of(l);
      // The ancestor row is a closure, so one bit test covers every chain of fathers that stays
      // inside this Wstg. A chain that leaves the Wstg and comes back is found through the queues.
      if (cur.world == target.world && cur.wstg == target.wstg &&
          (cur.rec == target.rec || (ws.anc[cur.rec] & record_bit(target.rec))))
        return 0;
      // The outside fathers of the object and of its ancestors in the Wstg are queued in one step.
      // If a has father b in its own Wstg and b has father x elsewhere, x is queued while a is
      // handled, and b needs no step of its own.
      std::vector<int> xs{cur.rec};
      for (int a : by_dense_desc(ws, ws.anc[cur.rec])) xs.push_back(a);
      for (int x : xs) {
        for (int32_t head : {ws.rec[x].fath_same, ws.rec[x].fath_other})
          for (Node& n : aw_nodes(ws, head))
            if (!seen(visited, n)) (n.world == target.world ? q1 : q2).push_back(std::move(n));
      }
      // The arcs of these ancestors are queued already, so marking them saves a second visit. It
      // must follow the target test, or a target among them would be marked without being
      // recognised.
      mark(visited, cur.world, cur.wstg, ws.anc[cur.rec]);
    }
    if (!take_unvisited(q1, visited, &cur) && !take_unvisited(q2, visited, &cur)) return 7;
  }
}

// --- Searching for holders -----------------------------------------------------------------

namespace {

// A node is only built for a father that is queued.
void enqueue_outside(SearchCtx& c, const Wstg& w, int rec) {
  auto queue_into = [&](NodeQueue& q) {
    return [&](const AwtabEntry& e) {
      if (!seen_at(c.visited, e.world, e.wstg, e.record)) q.push_back(aw_node(w, e));
    };
  };
  // "Same" and "other" are relative to the world of `w`, not of the start object: once a search
  // has crossed into another world, the arcs inside that world go to q1 as well.
  for_each_aw(w, w.rec[rec].fath_same, queue_into(c.q1));
  for_each_aw(w, w.rec[rec].fath_other, queue_into(c.q2));
}

// The candidates of one step from `cur` (resident at `l`), in visiting order: the object
// itself, its in-Wstg ancestors from the most specific down, and with option 8 its outside
// fathers; the outside fathers of the whole step are queued for the next steps.
void plan_step(SearchCtx& c, const Located& l, const Node& cur, bool first) {
  const Wstg& w = wstg_of(l);
  if (!(first && (c.options & kOptSkipSelf))) c.pending.push_back(cur);
  // With kOptOwnOnly no father is looked at. Combined with kOptSkipSelf this leaves no candidate,
  // and next_holder answers 1.
  if (c.options & kOptOwnOnly) {
    c.finished = true;
    return;
  }
  bool direct = (c.options & kOptDirectFathers) != 0;
  uint16_t& marks = c.visited.at(cur.world, cur.wstg);  // nothing is marked while it is held
  for (int a : by_dense_desc(w, direct ? w.fath[cur.rec] : w.anc[cur.rec])) {
    // An ancestor may have been planned by an earlier step that reached this Wstg by another arc;
    // skipping it here keeps a holder from being reported twice.
    if (marks & record_bit(a)) continue;
    marks |= record_bit(a);
    c.pending.push_back(sibling(l, a));
  }
  enqueue_outside(c, w, cur.rec);
  // For direct fathers the queues serve only to remove duplicates: they are emptied into `pending`
  // at once, and `finished` stops next_holder from climbing further.
  if (direct) {
    Node n;
    while (take_unvisited(c.q1, c.visited, &n)) c.pending.push_back(n);
    if (c.options & kOptOtherWorlds)
      while (take_unvisited(c.q2, c.visited, &n)) c.pending.push_back(n);
    // Without kOptOtherWorlds q2 may still hold fathers in other worlds; they are dropped here
    // unvisited.
    c.q1.clear();
    c.q2.clear();
    c.finished = true;
    return;
  }
  // Ancestors marked in earlier steps are included again. That does no harm, since visited fathers
  // are not queued and the remaining duplicates fall out in take_unvisited.
  for (int a : by_dense_desc(w, w.anc[cur.rec])) enqueue_outside(c, w, a);
}

}  // namespace

// Returns 0 with the holder in *out, 1 when the search is exhausted and 2 when a world fails. The
// whole state is in `c`, so a further call goes on behind the last holder. Fathers outside the
// Wstg are looked up only when the candidates planned so far have run out, so a near holder is
// found without opening distant Wstgs.
int next_holder(SearchCtx& c, Node* out, int32_t* own, int* world_err) {
  tree_trace("search");
  uint8_t kind = c.kind;
  for (;;) {
    while (!c.pending.empty()) {
      Node n = std::move(c.pending.front());
      c.pending.pop_front();
      HoldSet holds;
      Located l;
      Where w = resolve(n, holds, &l, world_err);
      if (w == Where::kWorldError) return 2;
      if (w != Where::kOk) continue;  // a defect arc: its other end is gone
      if (holds_prop(wstg_of(l), n.rec, c.prop.c_str(), kind, own)) {
        *out = std::move(n);
        return 0;
      }
    }
    if (c.finished) return 1;
    Node cur;
    bool first = !c.started;
    if (first) {
      c.started = true;
      cur = c.start;
      // The start is marked before its step is planned, so no arc can bring it back as a
      // candidate; this matters with kOptSkipSelf.
      mark(c.visited, cur.world, cur.wstg, record_bit(cur.rec));
    } else {
      bool got = false;
      // Without kOptOtherWorlds q2 is never drawn on, so the search ends with q1 and stays in the
      // world it started in.
      if (!c.q1.empty() || (c.options & kOptOtherWorlds)) {
        got = take_unvisited(c.q1, c.visited, &cur);
        if (!got && (c.options & kOptOtherWorlds)) got = take_unvisited(c.q2, c.visited, &cur);
      }
      if (!got) {
        c.finished = true;
        return 1;
      }
    }
    HoldSet holds;
    Located l;
    Where w = resolve(cur, holds, &l, world_err);
    if (w == Where::kWorldError) return 2;
    // An object that cannot be resolved contributes no candidates; the loop takes the next queued
    // one.
    if (w != Where::kOk) continue;
    plan_step(c, l, cur, first);
  }
}

namespace {

// Sets up a search context from the request (start object, viewed-as object, property).
// Returns 0, or the error number (world errors set the request directly and return -1).
int start_search(TreeRequest& r, SearchCtx* c) {
  HoldSet holds;
  Located l;
  int err = 0;
  Where w = locate(r.world1, r.name1, holds, &l, &err);
  // The positive numbers returned here are negated by the callers into r.result: 3 and 2 for the
  // start object's world and name, 5 and 6 for those of the viewed-as object, 7 when the start is
  // not a viewed-as object.
  if (w == Where::kNoWorld) return 3;
  if (w == Where::kNoObject) return 2;
  if (w == Where::kWorldError) {
    set_world_error(r, err);
    return -1;
  }
  c->start = node_of(l);
  if (r.options & kOptViewedAs) {
    HoldSet h2;
    Located v;
    Where wv = locate(r.world2, r.name2, h2, &v, &err);
    if (wv == Where::kNoWorld) return 5;
    if (wv == Where::kNoObject) return 6;
    if (wv == Where::kWorldError) {
      set_world_error(r, err);
      return -1;
    }
    bool werr = false;
    int answer = isa(c->start, node_of(v), &err, &werr);
    if (werr) {
      set_world_error(r, err);
      return -1;
    }
    if (answer != 0) return 7;
    // The search begins at the viewed-as object, so properties held only by the start object or by
    // ancestors below that point are not found.
    c->start = node_of(v);
  }
  c->prop = PropertyName(r.prop ? r.prop : "").text;
  // The kind is kept in the context because answer_holder overwrites r.code with the own number,
  // so later steps cannot derive it from the request.
  c->kind = kind_of_request(r.code);
  c->options = r.options;
  return 0;
}

// Puts a found holder into the request: name and world buffers, first block, own number.
void answer_holder(TreeRequest& r, const Node& n, int32_t own) {
  HoldSet holds;
  Located l;
  int err = 0;
  // The holder is resolved afresh, because next_holder's holds ended when it returned.
  if (resolve(n, holds, &l, &err) != Where::kOk) {
    r.result = -1;
    return;
  }
  copy_out(r.name1_buf, sizeof r.name1_buf, n.name.c_str());
  copy_out(r.world1_buf, sizeof r.world1_buf, world_text(n.world));
  r.world_flags = world_flags(n.world);
  r.result = record_of(l).first_block;
  r.code = own;
}

// Runs a context to its next holder and answers the request.
void step_request(TreeRequest& r, SearchCtx& c) {
  Node found;
  int32_t own = 0;
  int err = 0;
  int rc = next_holder(c, &found, &own, &err);
  if (rc == 2) {
    set_world_error(r, err);
    return;
  }
  // An exhausted search gives -1, distinct from the -2 to -7 that report a failed start.
  if (rc != 0) {
    r.result = -1;
    return;
  }
  answer_holder(r, found, own);
}

}  // namespace

void op_search(TreeRequest& r) {
  SearchCtx c;
  int rc = start_search(r, &c);
  if (rc < 0) return;
  if (rc > 0) {
    r.result = -rc;
    return;
  }
  step_request(r, c);
}

// The context is put on the stack before the first step, so it stays there even when that step
// finds no holder (-1) or meets a world error. When start_search fails, nothing is pushed.
void op_iter_start(TreeRequest& r) {
  auto c = std::make_unique<SearchCtx>();
  int rc = start_search(r, c.get());
  if (rc < 0) return;
  if (rc > 0) {
    r.result = -rc;
    return;
  }
  tree().iterations.push_back(std::move(c));
  step_request(r, *tree().iterations.back());
}

// Continues the iteration started last, so nested iterations must be finished from the inside out.
void op_iter_next(TreeRequest& r) {
  if (tree().iterations.empty()) {
    r.result = -1;
    return;
  }
  step_request(r, *tree().iterations.back());
}

// Runs one search to its end and lists the holders in visiting order. No holder at all is answered
// with -1, not with an empty list.
void op_ancestor_holders(TreeRequest& r) {
  SearchCtx c;
  int rc = start_search(r, &c);
  if (rc < 0) return;
  if (rc > 0) {
    r.result = -rc;
    return;
  }
  std::vector<std::string> names;
  for (;;) {
    Node n;
    int32_t own = 0;
    int err = 0;
    rc = next_holder(c, &n, &own, &err);
    if (rc == 2) {
      set_world_error(r, err);
      return;
    }
    if (rc != 0) break;
    names.push_back(id_text(n.name, n.world));
  }
  if (names.empty()) {
    r.result = -1;
    return;
  }
  if (build_list(r, names)) r.result = 0;
}

// allson: the object and its descendants that hold the property, each once, optionally only
// those of one world.
void op_descendant_holders(TreeRequest& r) {
  tree_trace("allson");
  uint8_t kind = kind_of_request(r.code);
  PropertyName prop(r.prop ? r.prop : "");
  // -2 stands for no restriction; any other value must equal the world of a node for it to be
  // listed.
  int32_t only_world = -2;
  if (r.world2 != nullptr && r.world2[0] != 0) only_world = tree().reg.find(r.world2);
  HoldSet holds;
  Located l;
  int err = 0;
  Where w = locate(r.world1, r.name1, holds, &l, &err);
  if (w == Where::kNoWorld || w == Where::kNoObject) {
    r.result = w == Where::kNoWorld ? -3 : -2;
    return;
  }
  if (w == Where::kWorldError) {
    set_world_error(r, err);
    return;
  }
  std::deque<Node> queue{node_of(l)};
  Visited visited;
  mark(visited, l.world, l.blk->number + 1, record_bit(l.rec));
  std::vector<std::string> names;
  while (!queue.empty()) {
    Node n = std::move(queue.front());
    queue.pop_front();
    HoldSet h;
    Located x;
    Where wx = resolve(n, h, &x, &err);
    if (wx == Where::kWorldError) {
      set_world_error(r, err);
      return;
    }
    if (wx != Where::kOk) continue;
    const Wstg& ws = wstg_of(x);
    // The world restriction decides only what is listed. Sons are followed from every resolved
    // node, because a descendant in the wanted world may be reached only through another world.
    if ((only_world == -2 || only_world == n.world) && holds_prop(ws, n.rec, prop.text, kind, nullptr))
      names.push_back(id_text(n.name, n.world));
    auto push = [&](Node s) {
      // Marking happens on queueing here, unlike in take_unvisited, so an object enters the queue
      // at most once, even when it has several fathers among the descendants.
      if (s.rec < 0 || s.rec >= kObjectsPerWstg || seen(visited, s)) return;
      mark(visited, s.world, s.wstg, record_bit(s.rec));
      queue.push_back(std::move(s));
    };
    // There is no matrix of sons: the sons inside the Wstg are the records whose father row
    // contains this object.
    for (int d = 0; d < kObjectsPerWstg; ++d)
      if (ws.fath[d] & record_bit(n.rec)) push(sibling(x, d));
    for (int32_t head : {ws.rec[n.rec].son_same, ws.rec[n.rec].son_other})
      for (Node& s : aw_nodes(ws, head)) push(std::move(s));
  }
  if (build_list(r, names)) r.result = 0;
}

// --- Fathers and sons ----------------------------------------------------------------------

void op_fathers_sons(TreeRequest& r, bool fathers) {
  tree_trace(fathers ? "fathers" : "sons");
  // On entry r.result of -1 asks for the first father or son only. It has to be read before the
  // answers below overwrite it.
  bool first_only = r.result == -1;
  HoldSet holds;
  Located l;
  int err = 0;
  Where w = locate(r.world1, r.name1, holds, &l, &err);
  if (w == Where::kNoWorld || w == Where::kWorldError) {
    r.result = -2;
    return;
  }
  if (w == Where::kNoObject) {
    r.result = -3;
    return;
  }
  const Wstg& ws = wstg_of(l);
  const ObjectRecord& rec = ws.rec[l.rec];
  std::vector<Node> nodes;
  for (int j = 0; j < kObjectsPerWstg; ++j) {
    // Fathers are read along the object's own row of the father matrix, sons down its column.
    bool in = fathers ? (ws.fath[l.rec] & record_bit(j)) != 0 : (ws.fath[j] & record_bit(l.rec)) != 0;
    if (in) nodes.push_back(sibling(l, j));
  }
  int32_t heads[2] = {fathers ? rec.fath_same : rec.son_same,
                      fathers ? rec.fath_other : rec.son_other};
  for (int32_t head : heads)
    for (Node& n : aw_nodes(ws, head)) nodes.push_back(std::move(n));
  // -1 is the answer of a completed request in all three forms, also when there are no fathers or
  // sons; -2 and -3 are the failures.
  r.result = -1;
  r.list = nullptr;
  if (first_only) {
    // With no father or son the name and world buffers are left as they were.
    if (!nodes.empty()) {
      copy_out(r.name2_buf, sizeof r.name2_buf, nodes[0].name.c_str());
      copy_out(r.world2_buf, sizeof r.world2_buf, world_text(nodes[0].world));
    }
    return;
  }
  if (r.pairs != nullptr) {
    r.pairs->clear();
    for (Node& n : nodes) r.pairs->emplace_back(std::move(n.name), world_text(n.world));
    return;
  }
  std::vector<std::string> names;
  for (const Node& n : nodes) names.push_back(id_text(n.name, n.world));
  if (build_list(r, names)) r.result = -1;
}

// Answers the first block of the target when the object is one, otherwise -7. A missing object or
// world gives -2 on the object's side, but -6 or -5 on the target's side.
void op_isa(TreeRequest& r) {
  HoldSet holds;
  Located o, t;
  int err = 0;
  Where wo = locate(r.world1, r.name1, holds, &o, &err);
  if (wo == Where::kWorldError) {
    set_world_error(r, err);
    return;
  }
  if (wo != Where::kOk) {
    r.result = -2;
    return;
  }
  Where wt = locate(r.world2, r.name2, holds, &t, &err);
  if (wt == Where::kWorldError) {
    set_world_error(r, err);
    return;
  }
  if (wt != Where::kOk) {
    r.result = wt == Where::kNoWorld ? -5 : -6;
    return;
  }
  int32_t target_block = record_of(t).first_block;
  Node on = node_of(o), tn = node_of(t);
  bool werr = false;
  int answer = isa(on, tn, &err, &werr);
  if (werr) {
    set_world_error(r, err);
    return;
  }
  r.result = answer == 0 ? target_block : -7;
}

// --- Adding arcs ---------------------------------------------------------------------------

namespace {

// The son's kind letter after it gained a father (same world: t becomes c; other world: t).
void kind_after_add(Located& son, bool same_world) {
  ObjectEntry& e = son.blk->entry[son.rec];
  if (!same_world) e.kind = kLetterTop;
  else if (e.kind == kLetterTop) e.kind = kLetterChild;
}

// Stores the arc son -> father in the two records; 0 ok, 7 exists, 5 no memory, 9 exists in
// the Wstg.
int link_arc(Located& son, Located& fa, bool same_world) {
  // The caller must have ruled out a cycle. The father and son counts, the kind letter and the
  // change marks are touched only after both ends hold the arc, so a failure leaves them as they
  // were.
  if (same_wstg(son, fa)) {
    Wstg& w = wstg_of(son);
    if (w.fath[son.rec] & record_bit(fa.rec)) return 9;
    // The son and its descendants in the Wstg gain the father and all the father's ancestors,
    // which keeps the closure exact. With b under a and d under c, adding c -> b makes `add` {a,
    // b}: c gets {a, b} and d gets {a, b, c}.
    uint16_t add = static_cast<uint16_t>(w.anc[fa.rec] | record_bit(fa.rec));
    w.fath[son.rec] |= record_bit(fa.rec);
    for (int x = 0; x < kObjectsPerWstg; ++x)
      if (x == son.rec || (w.anc[x] & record_bit(son.rec))) w.anc[x] |= add;
    topsort(w);
  } else {
    ObjectRecord& sr = record_of(son);
    ObjectRecord& fr = record_of(fa);
    int32_t* son_list = same_world ? &sr.fath_same : &sr.fath_other;
    int32_t* fa_list = same_world ? &fr.son_same : &fr.son_other;
    int rc = aw_append(wstg_of(son), son_list, node_of(fa));
    if (rc != 0) return rc == 1 ? 7 : 5;
    rc = aw_append(wstg_of(fa), fa_list, node_of(son));
    if (rc != 0) {
      // The father's side failed after the son's side was written; taking the son's entry back
      // prevents an arc known at one end only.
      aw_remove(wstg_of(son), son_list, fa.world, object_name(fa));
      return rc == 1 ? 7 : 5;
    }
  }
  ++record_of(son).fathers;
  ++record_of(fa).sons;
  kind_after_add(son, same_world);
  mark_changed(son);
  mark_changed(fa);
  return 0;
}

}  // namespace

void op_add_arc(TreeRequest& r) {
  tree_trace("narc");
  int variant = r.code - kCodeAddArc;
  // r.result of 1 on entry asks for the son to be created; it is read first because r.result also
  // carries the answer.
  bool create = r.result == 1;
  HoldSet holds;
  Located fa;
  int err = 0;
  Where wf = locate(r.world2, r.name2, holds, &fa, &err);
  if (wf == Where::kNoWorld || wf == Where::kWorldError) {
    r.result = -1;
    return;
  }
  if (wf == Where::kNoObject) {
    r.result = -3;
    return;
  }
  bool same_world = same_text(r.world1, r.world2);
  // Variants 0 and 1 are for arcs inside one world, higher ones for arcs between worlds; a request
  // whose world names contradict its variant is refused.
  if ((variant <= 1) != same_world) {
    r.result = -8;
    return;
  }
  int32_t son_world = r.world1 ? tree().reg.find(r.world1) : -1;
  int32_t son_mrow = -1;
  if (son_world < 0 || main_of(son_world, &son_mrow) != 0) {
    r.result = -2;
    return;
  }
  holds.main_row(son_mrow);
  // An arc is recorded at both ends, so write protection of either world forbids it.
  if (world_flags(fa.world) & kWorldWriteProtected) {
    r.result = -12;
    return;
  }
  if (world_flags(son_world) & kWorldWriteProtected) {
    r.result = -13;
    return;
  }
  Located son;
  if (create) {
    if (r.name1 == nullptr || check_object_name(r.name1) != NameCheck::kOk) {
      std::printf("Object name must be 1 to 127 bytes without \"/\"\n");
      r.result = -kErrBadName;
      return;
    }
    // A block number means something only within its own world, so the father's is passed on only
    // for a son in the same world.
    InOb placed = in_ob(son_mrow, r.name1, same_world ? kLetterChild : kLetterTop,
                        same_world ? fa.blk->number : -1, holds, &son, &err);
    if (placed == InOb::kExists) { r.result = -10; return; }
    if (placed == InOb::kNoMemory) { r.result = -5; return; }
    if (placed == InOb::kWorldError) { r.result = -2; return; }
    record_of(son).first_block = 1;  // the create flag, until the cache stores the object
    // No is-a test is needed: a new object has no sons, so the father cannot inherit from it. If
    // linking fails, ou_ob takes the object out again rather than leaving it without a father.
    int rc = link_arc(son, fa, same_world);
    if (rc != 0) {
      ou_ob(son);
      r.result = -rc;
      return;
    }
    r.result = record_of(son).first_block;
    r.world_flags = world_flags(son_world);
    return;
  }
  Where ws = locate_in(son_world, r.name1 ? r.name1 : "", holds, &son, &err);
  if (ws == Where::kWorldError) { r.result = -2; return; }
  if (ws != Where::kOk) { r.result = -11; return; }
  bool werr = false;
  // The question is asked from the father's side to keep the graph free of cycles. With a -> b ->
  // c in place, adding c -> a is refused because isa(a, c) answers 0.
  int answer = isa(node_of(fa), node_of(son), &err, &werr);
  if (werr) {
    set_world_error(r, err);
    return;
  }
  if (answer == 0) {
    r.result = -4;  // the father already inherits from the son (or is the son)
    return;
  }
  int rc = link_arc(son, fa, same_world);
  r.result = rc == 0 ? record_of(son).first_block : -rc;
}

// --- Removing arcs -------------------------------------------------------------------------

namespace {

void kind_after_remove(Located& son) {
  // Must run after the arc is gone from the record, since the letter is derived from what remains:
  // kLetterTop while a father in another world is left, otherwise kLetterChild.
  son.blk->entry[son.rec].kind = record_of(son).fath_other != -1 ? kLetterTop : kLetterChild;
}

// Drops the entries of list *head naming `name` whose other end cannot be found; the number
// dropped.
int drop_defect(Located& at, int32_t* head, const char* name, const char* what) {
  // `what` is used as a printf format and must contain exactly one %s, for the name.
  int dropped = 0;
  for (const Node& n : aw_nodes(wstg_of(at), *head)) {
    if (n.name != name) continue;
    HoldSet h;
    Located x;
    int err = 0;
    // An entry whose other end still resolves is kept, even if it has the name asked for.
    if (resolve(n, h, &x, &err) == Where::kOk) continue;
    aw_remove(wstg_of(at), head, n.world, n.name.c_str());
    std::printf(what, name);
    ++dropped;
  }
  return dropped;
}

// Removal with an empty world name: repairs the arcs of the named object whose other end is
// gone. Returns the error number to answer.
int repair_defect(TreeRequest& r, bool father_side_missing) {
  HoldSet holds;
  Located at;
  int err = 0;
  const char* world = father_side_missing ? r.world1 : r.world2;
  const char* name = father_side_missing ? r.name1 : r.name2;
  const char* other = father_side_missing ? r.name2 : r.name1;
  // The caller negates these numbers: 1 and 2 report a repair on the son's or the father's record.
  // 3 means that the father, and 4 that the son, was not found, whether as the object to repair or
  // as a defect entry in its lists.
  if (locate(world, name ? name : "", holds, &at, &err) != Where::kOk || other == nullptr)
    return father_side_missing ? 4 : 3;
  ObjectRecord& rec = record_of(at);
  int dropped = 0;
  if (father_side_missing) {
    dropped += drop_defect(at, &rec.fath_same, other, "Defect father %s is removed\n");
    dropped += drop_defect(at, &rec.fath_other, other, "Defect father %s is removed\n");
    // The count must fall by the number of entries dropped, because op_remove_arc decides from it
    // whether an arc is the last one.
    rec.fathers -= dropped;
    if (dropped) kind_after_remove(at);
  } else {
    dropped += drop_defect(at, &rec.son_same, other, "Defect son %s is removed\n");
    dropped += drop_defect(at, &rec.son_other, other, "Defect son %s is removed\n");
    rec.sons -= dropped;
  }
  if (dropped == 0) return father_side_missing ? 3 : 4;
  mark_changed(at);
  return father_side_missing ? 1 : 2;
}

}  // namespace

void op_remove_arc(TreeRequest& r) {
  tree_trace("delarc");
  // An empty world name, as opposed to a null one, selects repair: empty for the father's world
  // repairs the son's record, empty for the son's world repairs the father's.
  if (r.world2 != nullptr && r.world2[0] == 0) {
    r.result = -repair_defect(r, true);
    return;
  }
  if (r.world1 != nullptr && r.world1[0] == 0) {
    r.result = -repair_defect(r, false);
    return;
  }
  int variant = r.code - kCodeRemoveArc;
  bool same_world = same_text(r.world1, r.world2);
  if ((variant <= 1) != same_world) {
    r.result = -7;
    return;
  }
  HoldSet holds;
  Located fa, son;
  int err = 0;
  Where wf = locate(r.world2, r.name2, holds, &fa, &err);
  if (wf == Where::kWorldError) { set_world_error(r, err); return; }
  if (wf != Where::kOk) { r.result = -3; return; }
  Where ws = locate(r.world1, r.name1, holds, &son, &err);
  if (ws == Where::kWorldError) { set_world_error(r, err); return; }
  if (ws != Where::kOk) { r.result = -4; return; }
  if (world_flags(fa.world) & kWorldWriteProtected) { r.result = -7; return; }
  if (world_flags(son.world) & kWorldWriteProtected) { r.result = -8; return; }
  ObjectRecord& sr = record_of(son);
  ObjectRecord& fr = record_of(fa);
  bool inside = same_wstg(son, fa);
  int32_t* son_list = same_world ? &sr.fath_same : &sr.fath_other;
  int32_t* fa_list = same_world ? &fr.son_same : &fr.son_other;
  // The arc must be proved to exist before anything is changed, or the counts would be lowered for
  // an arc that was never there.
  if (inside) {
    if (!(wstg_of(son).fath[son.rec] & record_bit(fa.rec))) { r.result = -10; return; }
  } else {
    bool listed = false;
    for (const Node& n : aw_nodes(wstg_of(son), *son_list))
      listed = listed || (n.world == fa.world && n.name == object_name(fa));
    if (!listed) { r.result = -11; return; }
  }
  // Losing the last father removes the object itself, so an object with sons is refused. A son
  // with one father therefore passes these two tests only if it has no sons and its father has
  // another son.
  if (sr.sons > 0 && sr.fathers == 1) { r.result = -6; return; }
  if (sr.fathers == 1 && fr.sons == 1) { r.result = -12; return; }
  if (inside) {
    Wstg& w = wstg_of(son);
    // Only the father bit can simply be cleared. An ancestor may remain through another path: if d
    // has fathers b and c, both under a, then removing d -> b must leave a among d's ancestors.
    w.fath[son.rec] = static_cast<uint16_t>(w.fath[son.rec] & ~record_bit(fa.rec));
    V_delbits(w);
    topsort(w);
  } else {
    // Both names are copied before either list changes, so the second removal does not depend on
    // text held in a Wstg.
    std::string fa_name = object_name(fa), son_name = object_name(son);
    aw_remove(wstg_of(son), son_list, fa.world, fa_name.c_str());
    aw_remove(wstg_of(fa), fa_list, son.world, son_name.c_str());
  }
  --sr.fathers;
  --fr.sons;
  kind_after_remove(son);
  mark_changed(son);
  mark_changed(fa);
  // The first block is read before ou_ob takes the son's record away. r.code of 1 then tells the
  // caller that the object went with its last arc.
  r.result = sr.first_block;
  if (sr.fathers == 0) {
    ou_ob(son);
    r.code = 1;
  }
}

}  // namespace quarn
