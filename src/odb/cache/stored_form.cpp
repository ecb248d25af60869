/*
 * Turns an object's property lists into a byte string and back, and moves such strings through
 * chains of blocks in an object file. On the way out, encode_stored_form takes each property's
 * text from property_text, which passes unparsed text on and rebuilds parsed text cell by cell;
 * write_block_chain then spreads the bytes over blocks. On the way in, read_block_chain joins the
 * blocks and decode_stored_form cuts the bytes into unparsed nodes, whose texts
 * parse_property_text can later turn into cells. The encoder and decoder share no state but must
 * agree on list order (lost, slots, methods) and on which elements end in a zero byte.
 */
#include "odb/cache/stored_form.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/reader.h"
#include "core/varnames.h"
#include "odb/format/byte_order.h"
#include "odb/format/object_file.h"

namespace quarn {
namespace {

void put_text_z(std::string& out, const char* text) {
  out += text;
  out += '\0';
}

// The decimal digits of x, then `suffix` (as "%ld" and "%ldL" would print them).
void put_number(std::string& out, long x, const char* suffix = "") {
  // A 64-bit long takes at most 20 characters with its sign, so to_chars always has room and its
  // error code need not be looked at.
  char buf[32];
  std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, x);
  out.append(buf, r.ptr);
  // The zero byte comes from here even when the suffix is empty: 42 gives "42" and a zero, with
  // "L" it gives "42L" and a zero.
  put_text_z(out, suffix);
}

// Copies text into a fixed buffer, cut to its size less one and closed by a NUL.
template <std::size_t N>
void copy_cut(char (&dst)[N], std::string_view text) {
  std::size_t n = std::min(text.size(), N - 1);
  std::memcpy(dst, text.data(), n);
  dst[n] = '\0';
}


void put_variable(std::string& out, const char* cell_text) {
  VarRef ref = var_ref_of_cell_text(cell_text);
  // Without an entry of its own to name, or with the self or anonymous entry, the cell's text goes
  // out unchanged. Any other variable is spelled anew from its form and its entry's name.
  if (ref.entry == nullptr || ref.entry == self_entry() || ref.entry == anonymous_entry()) {
    put_text_z(out, cell_text);
    return;
  }
  out += ref.form == VarForm::Star ? '*' : '?';
  put_text_z(out, entry_name(ref.entry));
}

void append_cell(std::string& out, const Val* v) {
  int32_t t = plain_type(v->Typ);
  switch (t) {
    case T_INT: put_number(out, int_of(v)); return;
    case T_LONG: put_number(out, int_of(v), "L"); return;
    case T_FLOAT: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%f", static_cast<double>(float_of(v)));
      put_text_z(out, buf);
      return;
    }
    case T_NIL: put_text_z(out, "NIL"); return;
    case T_STRING:
      if (v->tep != nullptr) append_string_text(out, text_of(v));
      return;
    case T_VAR:
      if (v->tep != nullptr) put_variable(out, text_of(v));
      return;
    case T_LIST:
    case T_FORMAT:
      // A plain list ends at its ")" with no zero byte after it; the elements inside bring their
      // own.
      out += '(';
      append_value_text(out, sub_of(v));
      out += ')';
      return;
    case T_QLIST:
      out += '(';
      append_value_text(out, sub_of(v));
      // The quote mark after the ")" needs a zero byte, because lost_version_kind steps over it as
      // an ordinary element that runs up to the next zero.
      out += ")'";
      out += '\0';
      return;
    case T_QUOTE:
      out += '`';
      if (v->tep != nullptr) append_cell(out, sub_of(v));
      return;
    default: break;
  }
  // A cell of any other type, or one of these without a text, adds nothing at all, so it is gone
  // when the text is read back.
  if ((t == T_NAME || t == T_NAME2 || t == T_COMMENT || is_prim_type(t)) && v->tep != nullptr)
    put_text_z(out, text_of(v));
}

bool get_i32_at(const std::vector<uint8_t>& d, std::size_t* at, int32_t* x) {
  // With *at beyond the end the subtraction wraps to a huge number and passes the first test; the
  // second test catches that case. On failure neither *at nor *x is changed.
  if (d.size() - *at < 4 || *at > d.size()) return false;
  *x = get_i32(d.data() + *at);
  *at += 4;
  return true;
}

// A zero-terminated text at *at of at most `max` bytes.
bool get_text_z(const std::vector<uint8_t>& d, std::size_t* at, std::size_t max, std::string* s) {
  std::size_t end = *at;
  while (end < d.size() && d[end] != 0) ++end;
  // Refuses both a text that runs off the data and one longer than max; *at and *s then keep their
  // values.
  if (end >= d.size() || end - *at > max) return false;
  s->assign(reinterpret_cast<const char*>(d.data() + *at), end - *at);
  *at = end + 1;
  return true;
}

void free_node_list(PropertyNode* n) {
  while (n != nullptr) {
    // The link must be read before the delete. Deleting a node also frees its text and its own
    // image pool, but not cells that lie in the object's pools.
    PropertyNode* next = n->next;
    delete n;
    n = next;
  }
}

// Reads one list of entries up to its '@'; appends the nodes in stored order.
Status decode_list(const std::vector<uint8_t>& d, std::size_t* at, PropertyNode** head) {
  // Finds the last link, so entries are appended behind whatever the list holds and keep their
  // stored order.
  PropertyNode** tail = head;
  while (*tail != nullptr) tail = &(*tail)->next;
  for (;;) {
    if (*at >= d.size()) return Status::Corruption("stored form: property list not closed");
    uint8_t tag = d[(*at)++];
    if (tag == '@') return Status::Ok();
    if (tag != 'P') return Status::Corruption("stored form: bad property entry");
    int32_t version = 0, flags = 0;
    if (!get_i32_at(d, at, &version) || !get_i32_at(d, at, &flags))
      return Status::Corruption("stored form: property entry cut short");
    // The node is linked in only once its entry is complete. An error before that deletes just
    // this node; those already linked stay in the list for the caller to free.
    auto* n = new PropertyNode();
    n->version = version;
    n->flags = static_cast<uint16_t>(flags);
    if (n->flags & kPropCompiled) {
      if (!get_i32_at(d, at, &n->image_block)) {
        delete n;
        return Status::Corruption("stored form: compiled entry cut short");
      }
      // This flag describes memory, not the file: a node fresh from the decoder has no image pool
      // yet, whatever the stored bits say.
      n->flags = static_cast<uint16_t>(n->flags & ~kPropImageLoaded);
    }
    // The search starts after the fixed-size numbers, so a byte 10 inside the version, flags or
    // block number does not end the entry. A compiled entry normally has its line feed right here
    // and gets an empty text.
    std::size_t end = *at;
    while (end < d.size() && d[end] != '\n') ++end;
    if (end >= d.size()) {
      delete n;
      return Status::Corruption("stored form: property text not closed");
    }
    n->text.assign(reinterpret_cast<const char*>(d.data() + *at), end - *at);
    *at = end + 1;
    std::size_t z = n->text.find('\0');
    std::string name = n->text.substr(0, z == std::string::npos ? n->text.size() : z);
    if (name.empty() && !(n->flags & kPropCompiled)) {
      delete n;
      return Status::Corruption("stored form: property without a name");
    }
    // Only the copy in the record is cut to the buffer; the node's text keeps the full name.
    copy_cut(n->rec.name, name);
    *tail = n;
    tail = &n->next;
  }
}

// Steps over one element of a stored value that starts at `i` and is not a bracket: a string
// up to its closing quote (escapes skipped), anything else up to and including its zero byte.
std::size_t skip_stored_atom(const std::string& t, std::size_t i) {
  // A string has no zero byte behind it, so its closing quote is the only end to look for. The
  // result can lie past the end of the text when the element is not closed; callers must compare
  // it with the size before indexing.
  if (t[i] == '"') {
    for (++i; i < t.size() && t[i] != '"'; ++i)
      if (t[i] == '\\') ++i;
    return i + 1;
  }
  while (i < t.size() && t[i] != '\0') ++i;
  return i + 1;
}

}  // namespace

int lost_version_kind(const std::string& text) {
  std::size_t i = text.find('\0');
  if (i == std::string::npos) return kKindMethod;
  bool slot_mark = false;
  int depth = 0;
  // Starts behind the name's zero byte. For a slot "a" defined as 12, the walk skips "12" and its
  // zero, then meets ":" followed by a zero at depth 0 and sets the mark. For a method with the
  // pattern *x it skips "*x" and meets ")" at depth 0, which settles the matter at once.
  for (++i; i < text.size();) {
    char c = text[i];
    if (c == '(') {
      ++depth;
      ++i;
    } else if (c == ')') {
      if (depth == 0) return kKindMethod;  // the end of a method's pattern
      --depth;
      ++i;
    } else if (c == '`' || c == '\0') {
      ++i;
    } else {
      // A top-level ":" is the end of a slot's definition unless a method's ")" comes later
      // (a pattern may hold the name ":" itself).
      if (depth == 0 && c == ':' && i + 1 < text.size() && text[i + 1] == '\0') slot_mark = true;
      i = skip_stored_atom(text, i);
    }
  }
  return slot_mark ? kKindSlot : kKindMethod;
}

void append_string_text(std::string& out, const char* text) {
  out += '"';
  if (std::strcmp(text, "\"") != 0) {
    for (const char* p = text; *p != '\0'; ++p) {
      // The text still carries its escapes, so a backslash and the character after it go out as a
      // pair; otherwise an already escaped quote would be escaped twice.
      if (*p == '\\' && p[1] != '\0') {
        out += p[0];
        out += p[1];
        ++p;
      } else if (*p == '"') {
        out += "\\\"";
      } else if (*p == '\n') {
        out += "\\n";
      } else {
        out += *p;
      }
    }
  }
  out += '"';
}

void append_value_text(std::string& out, const Val* chain) {
  for (const Val* v = chain; v != nullptr && !is_one(v); v = v->next) append_cell(out, v);
}

std::string property_text(const PropertyNode& n, int kind) {
  // Unparsed text is returned byte for byte, so saving an object does not alter a property that
  // was never parsed, even a damaged one.
  if (!n.parsed) return n.text;
  std::string out;
  put_text_z(out, n.rec.name);
  append_value_text(out, n.rec.first);
  if (kind == kKindMethod) {
    out += ')';
  } else {
    out += ':';
    out += '\0';
  }
  append_value_text(out, n.rec.second);
  return out;
}

int parse_property_text(const std::string& text, int kind, spkette* sp, PropertyRecord* rec) {
  std::size_t z = text.find('\0');
  if (z == std::string::npos || z == 0 || z > kMaxPropertyName) return 1;
  copy_cut(rec->name, std::string_view(text).substr(0, z));
  rec->kind = kind;
  // A failure from here on leaves both values null, though the name and kind are already set.
  rec->first = rec->second = nullptr;
  // The reader takes a C string and would stop at the first zero byte, so the separators become
  // blanks: "12", zero, ":", zero, "5", zero is read as "12 : 5 ".
  std::string rest = text.substr(z + 1);
  for (char& c : rest)
    if (c == '\0' || c == '\n' || c == '\r') c = ' ';
  if (kind == kKindMethod) {
    // The pattern runs up to its ")": read as one list behind an added "(".
    Val* all = read_text(("(" + rest).c_str(), sp);
    if (all == nullptr || (all->Typ != T_LIST && all->Typ != T_NIL)) return 1;
    // For a pattern *x and a body, the reader sees "(*x )" and then the body: the first cell is
    // the pattern's list and the cells after it are the body.
    rec->first = all->Typ == T_LIST ? sub_of(all) : nullptr;  // "()" reads as NIL
    Val* body = all->next;
    rec->second = (body != nullptr && !is_one(body)) ? body : nullptr;
    return 0;
  }
  Val* all = read_text(rest.c_str(), sp);
  if (all == nullptr) return 1;
  if (all->Typ == T_NIL && all->next == nullptr && rest.find_first_not_of(' ') == std::string::npos)
    return 1;  // a slot text always holds its ":"
  Val* before = nullptr;
  for (Val* c = all; c != nullptr; before = c, c = c->next) {
    // Only cells of the top level are looked at, so a ":" inside a list does not split the slot.
    // For "12 : 5" the chain is cut before the ":", which leaves 12 as the first value and 5 as
    // the second.
    if (!is_name(c, ":")) continue;
    if (before != nullptr) before->next = nullptr;
    rec->first = before != nullptr ? all : nullptr;
    rec->second = c->next;
    return 0;
  }
  return 1;
}

std::vector<uint8_t> encode_stored_form(const sob& s, const std::vector<Father>& fathers) {
  std::string out;
  put_text_z(out, s.name);
  uint8_t raw[4];
  // The high 16 bits are the copied world flags and are left out; decoding keeps whatever the
  // record holds there.
  put_i32(raw, static_cast<int32_t>(s.flags & 0xFFFF));
  out.append(reinterpret_cast<const char*>(raw), 4);
  auto put_list = [&](const PropertyNode* n, bool lost) {
    for (; n != nullptr; n = n->next) {
      out += 'P';
      put_i32(raw, n->version);
      out.append(reinterpret_cast<const char*>(raw), 4);
      put_i32(raw, static_cast<int32_t>(n->flags & ~kPropImageLoaded));
      out.append(reinterpret_cast<const char*>(raw), 4);
      if (n->flags & kPropCompiled) {
        // The values live in the image; the entry holds only its first block.
        put_i32(raw, n->image_block);
        out.append(reinterpret_cast<const char*>(raw), 4);
      } else {
        // The kind matters only for a parsed node, where it chooses between ")" and ":" after the
        // first value.
        int kind = n->rec.kind != 0 ? n->rec.kind : (lost ? kKindSlot : 0);
        out += property_text(*n, kind);
      }
      out += '\n';
    }
    out += '@';
  };
  put_list(s.lost, true);
  put_list(s.slots, false);
  put_list(s.methods, false);
  for (const Father& f : fathers) {
    put_text_z(out, f.name.c_str());
    put_text_z(out, f.world.c_str());
  }
  out += '@';
  return std::vector<uint8_t>(out.begin(), out.end());
}

Status decode_stored_form(const std::vector<uint8_t>& data, sob* s) {
  std::size_t at = 0;
  std::string name;
  if (!get_text_z(data, &at, kMaxObjectName, &name))
    return Status::Corruption("stored form: object name not closed");
  if (name != s->name) return Status::NotFound("stored form of another object");
  int32_t flags = 0;
  if (!get_i32_at(data, &at, &flags)) return Status::Corruption("stored form: flags cut short");
  // Replaces the low half, save state included, with the stored bits and leaves the world flags
  // alone.
  s->flags = (s->flags & 0xFFFF0000u) | (static_cast<uint32_t>(flags) & 0xFFFFu);
  Status st = decode_list(data, &at, &s->lost);
  if (st.ok()) st = decode_list(data, &at, &s->slots);
  if (st.ok()) st = decode_list(data, &at, &s->methods);
  // Comes before the status check because even a failed decode may have added nodes, and the name
  // indexes must not outlive the old shape of the lists.
  prop_lists_changed(s);
  if (!st.ok()) {
    // The heads may hold nodes decoded before the error. All three lists are emptied, so the
    // caller never sees half an object.
    free_node_list(s->lost);
    free_node_list(s->slots);
    free_node_list(s->methods);
    s->lost = s->slots = s->methods = nullptr;
    return st;
  }
  // Entries do not store their kind. For slots and methods the list tells it; for lost versions it
  // has to be worked out from the text.
  for (PropertyNode* n = s->slots; n != nullptr; n = n->next) n->rec.kind = kKindSlot;
  for (PropertyNode* n = s->methods; n != nullptr; n = n->next) n->rec.kind = kKindMethod;
  for (PropertyNode* n = s->lost; n != nullptr; n = n->next) n->rec.kind = lost_version_kind(n->text);
  return Status::Ok();  // the fathers that follow are the tree's business
}

Status stored_image_blocks(const std::vector<uint8_t>& data, std::vector<int32_t>* blocks) {
  blocks->clear();
  std::size_t at = 0;
  std::string name;
  int32_t flags = 0;
  if (!get_text_z(data, &at, kMaxObjectName, &name) || !get_i32_at(data, &at, &flags))
    return Status::Corruption("stored form: header cut short");
  for (int list = 0; list < 3; ++list) {
    PropertyNode* head = nullptr;
    // The nodes are decoded into a temporary list just to find their image blocks. Blocks are
    // collected and the list freed before the status is checked, so an error neither leaks nodes
    // nor hides the blocks found so far.
    Status st = decode_list(data, &at, &head);
    for (PropertyNode* n = head; n != nullptr; n = n->next)
      if ((n->flags & kPropCompiled) && n->image_block >= 0) blocks->push_back(n->image_block);
    free_node_list(head);
    if (!st.ok()) return st;
  }
  return Status::Ok();
}

Status read_block_chain(OdbFileSystem& fs, const std::string& path, int32_t first,
                        int32_t eofbnr, std::vector<uint8_t>* data, int32_t* last) {
  data->clear();
  if (first < 0 || first > eofbnr) return Status::Corruption(path + ": first block out of range");
  int32_t b = first;
  uint8_t buf[kObjBlockData];
  for (int32_t count = 0; b != -1; ++count) {
    if (count > eofbnr || b < 0 || b > eofbnr)
      return Status::Corruption(path + ": chain loops or leaves the file");
    int32_t link = 0;
    Status s = read_object_block(fs, path, b, &link, buf);
    if (!s.ok()) return s;
    // Whole data areas are appended, so the result also holds the filling after the form's end;
    // the decoder stops by the '@' marks, not by the size.
    data->insert(data->end(), buf, buf + kObjBlockData);
    *last = b;
    b = link;
  }
  return Status::Ok();
}

Status write_block_chain(OdbFileSystem& fs, const std::string& path, int32_t old_first,
                         int32_t old_last, const std::vector<uint8_t>& data, int32_t* eofbnr,
                         int32_t* first, int32_t* last) {
  // The old chain's blocks, in order, read before anything is written.
  std::vector<int32_t> old;
  uint8_t buf[kObjBlockData];
  // The links have to be collected now, since writing the new form overwrites them. The walk ends
  // at old_last or at a link of -1, whichever comes first.
  for (int32_t b = old_first; b != -1;) {
    if (b < 0 || b >= *eofbnr || old.size() > static_cast<std::size_t>(*eofbnr))
      return Status::Corruption(path + ": old chain loops or leaves the file");
    old.push_back(b);
    if (b == old_last) break;
    int32_t link = 0;
    Status s = read_object_block(fs, path, b, &link, buf);
    if (!s.ok()) return s;
    b = link;
  }
  // Rounds up, and gives empty data one block: with 508 bytes per block, 508 bytes need 1 block
  // and 509 need 2.
  std::size_t blocks = data.empty() ? 1 : (data.size() + kObjBlockData - 1) / kObjBlockData;
  if (old.empty() && blocks == 1) {  // most new objects: one block, often at the end of the file
    std::memset(buf, 0, sizeof buf);
    if (!data.empty()) std::memcpy(buf, data.data(), data.size());
    int32_t b = -1;
    Status s = alloc_and_write_last_block(fs, path, eofbnr, buf, &b);
    if (!s.ok()) return s;
    *first = *last = b;
    return Status::Ok();
  }
  // Old blocks are reused from the front, so an object that already has a chain keeps its first
  // block and references to it stay valid.
  std::vector<int32_t> chain(old.begin(), old.begin() + std::min(old.size(), blocks));
  while (chain.size() < blocks) {
    int32_t b = -1;
    Status s = alloc_object_block(fs, path, eofbnr, &b);
    if (!s.ok()) return s;
    chain.push_back(b);
  }
  for (std::size_t i = 0; i < blocks; ++i) {
    std::memset(buf, 0, sizeof buf);
    std::size_t from = i * kObjBlockData;
    if (from < data.size())
      std::memcpy(buf, data.data() + from, std::min<std::size_t>(kObjBlockData, data.size() - from));
    // The last block written gets the link -1, which also cuts off any unused rest of the old
    // chain.
    int32_t link = i + 1 < blocks ? chain[i + 1] : -1;
    Status s = write_object_block(fs, path, chain[i], link, buf);
    if (!s.ok()) return s;
  }
  // The rest is released only after the new chain no longer leads to it. With old blocks 4, 7, 9
  // and a form of two blocks, 4 links to 7, 7 gets -1, and then 9 is released.
  if (old.size() > blocks) {
    Status s = release_object_chain(fs, path, *eofbnr, old[blocks], old.back(), 1);
    if (!s.ok()) return s;
  }
  *first = chain.front();
  *last = chain.back();
  return Status::Ok();
}

}  // namespace quarn
