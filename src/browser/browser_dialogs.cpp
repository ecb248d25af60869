/*
 * Opens the input boxes behind the Browser's menu commands and carries out what is typed into
 * them. open_browser_dialog maps a command number to a function that builds a title and fields
 * from the browser state; the handler given with them receives the field texts later, sends a
 * request over the bridge or evaluates an expression, and updates lists and headers. The title
 * carries data between these two halves: its first word is often the receiver and its second word
 * selects a variant for some handlers, so wording and parsing must change together. Browser
 * selections reach an open box through the state's pick mode.
 */
#include "browser/browser_dialogs.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "browser/bridge.h"
#include "browser/bridge_call.h"
#include "browser/browser.h"
#include "browser/browser_state.h"
#include "browser/display_list.h"
#include "host/input_box_window.h"
#include "host/message_eval.h"
#include "core/request_codes.h"

namespace quarn {

using namespace platform;

namespace {


constexpr char kError[] = "QUARN Error";

// Without a slash, find gives npos and substr keeps the whole text, so "dog/pets" and "dog" both
// give "dog".
std::string name_part(const std::string& full) { return full.substr(0, full.find('/')); }
// A name without a slash gives an empty world, not the whole text as in name_part.
std::string world_part(const std::string& full) {
  std::size_t s = full.find('/');
  return s == std::string::npos ? std::string() : full.substr(s + 1);
}

// "%s/%s" of the current object: its name and its own world.
std::string object_and_world() { return browser_state().full_name; }

// The title's words after the receiver: the second word, and the text after `marker`.
std::string second_word(std::string_view title) {
  // For "dog/pets Edit Slot color" the result is "Edit". refer_object and define_property branch
  // on this word; a title of a single word gives an empty string, which matches neither branch.
  std::size_t start = title.find(' ');
  if (start == std::string_view::npos) return {};
  std::string_view rest = title.substr(start + 1);
  return std::string(rest.substr(0, rest.find(' ')));
}
std::string after(std::string_view title, std::string_view marker) {
  // The rest of the title is kept whole, blanks included: the marker "Edit Slot " in "dog/pets
  // Edit Slot color" leaves "color". The blank at the end of the marker matters, as the name would
  // otherwise begin with one.
  std::size_t at = title.find(marker);
  return at == std::string_view::npos ? std::string() : std::string(title.substr(at + marker.size()));
}

std::string title_of(WindowHandle box) { return GetText(box); }

std::string cut_at_line_feed(const std::string& text) { return text.substr(0, text.find('\n')); }

// A file read whole; empty when it cannot be read.
std::string file_text(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  // After a failed open nothing is inserted and the string stays empty, so callers can use the
  // result directly as the initial text of a field.
  s << in.rdbuf();
  return s.str();
}

// Writes the text to the file (created or truncated, bytes as they are); the warning names the
// file on failure. `open_error` is the format of the open failure's text.
bool write_card_file(const std::string& text, const char* open_error) {
  std::FILE* f = std::fopen(kCardFile, "wb");
  char message[64];
  if (f == nullptr) {
    // open_error is used as the format itself, so it must contain one %s for the file name and no
    // other conversion.
    std::snprintf(message, sizeof message, open_error, kCardFile);
    warn(message);
    return false;
  }
  bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose stands first in the condition so that the file is closed even after a short fwrite. Its
  // own result counts as well: buffered bytes may not reach the disk before this point, so a full
  // disk can show up here.
  written = std::fclose(f) == 0 && written;
  if (!written) {
    std::snprintf(message, sizeof message, "Write error of %s", kCardFile);
    warn(message);
  }
  return written;
}

// A generated expression evaluated as typed input; false when it was refused or failed.
bool evaluate(const std::string& expression) { return evaluate_typed_text(expression).accepted(); }

// A message to a method of the language: failing or answering NIL both count as refused.
bool evaluate_method(const std::string& expression) {
  // An accepted expression may still answer NIL, which evaluate lets pass. The card commands use
  // this stricter test because they warn about NIL as a failure.
  TypedTextResult r = evaluate_typed_text(expression);
  return r.accepted() && !r.nil;
}

void open_box(const std::string& title, InputBoxHandler handler, int mode,
              const std::vector<FieldSpec>& fields, const char* topic,
              PickMode pick = PickMode::kNone) {
  WindowHandle box = open_input_box(browser_windows().window, title, std::move(handler), mode,
                                    fields, topic);
  // The pick mode is set after the box exists, so a failed opening does not leave Browser
  // selections aimed at a box that is not there. Boxes opened without a pick mode leave the
  // state's value untouched.
  if (box != kNoHandle && pick != PickMode::kNone) browser_state().pick = pick;
}

FieldSpec field(const char* label, std::string initial, int width, int height) {
  return FieldSpec{label, std::move(initial), width, height, 0};
}

// --- the object list after a dialog ------------------------------------------------------------

void append_object_row(const std::string& name) {
  const BrowserState& st = browser_state();
  BrowserWindows& w = browser_windows();
  // A bare name belongs to the current world. With world "pets", "dog" becomes "dog/pets" and its
  // row reads "dog", while "cat/home" keeps its full name in the row. The list box and object_rows
  // must grow together, or the rows after this one would name the wrong objects.
  std::string full = name.find('/') == std::string::npos ? name + "/" + st.world : name;
  ListAppend(w.lists[kObjectColumn], world_part(full) == st.world ? name_part(full) : full);
  w.object_rows.push_back(full);
}

void reset_property_columns() {
  // Slots and methods on show belong to the object selected before, so both columns are emptied
  // once the object list has changed.
  reset_column(kSlotColumn);
  reset_column(kMethodColumn);
}

// The object list shows the sons of `father`, as the sons command lists them.
void list_sons_of(const std::string& father) {
  BrowserState& st = browser_state();
  // An old filter could hide the new sons, so it is dropped unless the user's setting holds the
  // pattern.
  if (!st.settings.hold_pattern) set_filter(display_list(kObjectList), "");
  // The mode and its object are set before load_column, so that the reload already finds the list
  // in its sons mode.
  st.mode = ObjectListMode::kSon;
  st.mode_object = cut_state_full_name(father);
  load_column(kObjectColumn);
  // The header names the father without its world: for "dog/pets" it reads "sup:dog".
  SetText(browser_windows().headers[kObjectColumn], "sup:" + name_part(father));
  reset_property_columns();
}

// --- make world ------------------------------------------------------------------------------

int make_world(WindowHandle, const std::vector<std::string>& texts) {
  BrowserState& st = browser_state();
  std::string world = typed_name(texts[0]);
  BridgeOutcome o = bridge_call(kPrimMkw, 0, world, "mkw:");
  if (o.value()) load_column(kWorldColumn);
  st.world = cut_state_name(world);
  SetText(browser_windows().headers[kWorldColumn], st.world + " -rwx");
  // The row names go together with the rows, since object_rows must match the list box entry for
  // entry. The display lists are emptied as well, so that a later refill_column has no old entries
  // to put back.
  ListClear(browser_windows().lists[kObjectColumn]);
  browser_windows().object_rows.clear();
  display_list(kObjectList).clear();
  ListClear(browser_windows().lists[kSlotColumn]);
  display_list(kSlotList).clear();
  return o.value() ? 1 : 0;
}

// --- new object, arcs, references, viewed-as -----------------------------------------------------

int new_son(WindowHandle box, const std::vector<std::string>& texts) {
  // The father comes from the title, not from the browser state. The title was written when the
  // box opened, so navigating in the Browser while the box is up does not change which object gets
  // the son.
  std::string father = receiver_of_title(title_of(box));
  BridgeOutcome o = bridge_call(kPrimNew, 1, father, "new:", typed_name(texts[0]));
  if (!o.value()) return 0;
  list_sons_of(father);
  return 1;
}

InputBoxHandler new_object_with_father(const std::string& world) {
  // The world is captured by value because the handler outlives the call that made it, and so it
  // stays the world that the title shows even if another world is selected meanwhile.
  return [world](WindowHandle, const std::vector<std::string>& texts) {
    std::string name = typed_name(texts[0]);
    // A typed "dog" with world "pets" becomes "dog/pets"; a name that already carries a world is
    // sent as typed.
    if (name.find('/') == std::string::npos) name += "/" + world;
    BridgeOutcome o = bridge_call(kPrimNew, 1, typed_name(texts[1]), "new:", name);
    if (!o.value()) return 0;
    append_object_row(name);
    reset_property_columns();
    return 1;
  };
}

int new_arc(WindowHandle box, const std::vector<std::string>& texts) {
  // The son is the receiver and the father the argument, the same direction as darc: in
  // delete_arc.
  std::string son = receiver_of_title(title_of(box));
  return bridge_call(kPrimNarc, 2, son, "narc:", typed_name(texts[0])).value() ? 1 : 0;
}

int refer_object(WindowHandle box, const std::vector<std::string>& texts) {
  std::string title = title_of(box);
  std::string referring = typed_name(texts[0]);
  // The title tells which of the two boxes from open_refer was submitted. "dog/pets obj refered to
  // by" has the second word "obj" and a single field, so texts[1] must not be read in this branch;
  // "New refering object" has "refering" there and two fields.
  if (second_word(title).compare(0, 3, "obj") == 0) {
    // The new object refers to the one named in the title.
    return bridge_call(kPrimRefer, 0, referring, "refer:", std::string("to:"),
                       receiver_of_title(title)).value() ? 1 : 0;
  }
  BridgeOutcome o = bridge_call(kPrimRefer, 0, referring, "refer:", std::string("to:"),
                                typed_name(texts[1]));
  append_object_row(referring);
  return o.value() ? 1 : 0;
}

int set_viewed_as(WindowHandle box, const std::vector<std::string>& texts) {
  std::string object = receiver_of_title(title_of(box));
  std::string ancestor = typed_name(texts[0]);
  // Two outcomes are kept apart: a call that failed ends quietly, while a call that worked without
  // giving a value means that the typed object is no ancestor and is reported on the console. The
  // .vas property is written after this check, so it is not set to an unrelated object.
  BridgeOutcome is_a = bridge_call(kPrimIsA, 1, object, "<<<:", ancestor);
  if (!is_a.ok) return 0;
  if (is_a.status != kStatusValue) {
    std::printf("%s is not an ancestor\n", ancestor.c_str());
    // stdout may be buffered, so the flush makes the message appear at once and not at some later
    // output.
    std::fflush(stdout);
    return 0;
  }
  if (!bridge_call(kPrimPv, 1, object, "pv:", std::string(".vas"), ancestor).value()) {
    std::printf("%s cannot be set as VAS ancestor\n", ancestor.c_str());
    std::fflush(stdout);
    return 0;
  }
  return 1;
}

int delete_arc(WindowHandle box, const std::vector<std::string>& texts) {
  std::string son = receiver_of_title(title_of(box));
  std::string father = typed_name(texts[0]);
  // The ancestor test comes before the delete request, so a mistyped father gets a warning that
  // names both objects and darc: is not sent.
  if (!bridge_call(kPrimIsA, 1, son, "<<<:", father).value()) {
    warn(son + " is not a descendant of " + father);
    return 0;
  }
  if (!bridge_call(kPrimDarc, 0, son, "darc:", father).value())
    warn("QUARN returned NIL on DeleteArc");
  return 1;
}

// "met Reference" and "slt Reference": the second field names the other object and property.
InputBoxHandler property_reference(bool slot) {
  return [slot](WindowHandle box, const std::vector<std::string>& texts) {
    BrowserState& st = browser_state();
    // The field holds an object and a property parted by a blank, as pick_into_dialog writes it:
    // "cat/home speak" gives other "cat/home" and property "speak". Without a blank the property
    // is empty.
    std::string target = cut_at_line_feed(texts[1]);
    std::size_t blank = target.find(' ');
    std::string other = target.substr(0, blank);
    std::string property =
        blank == std::string::npos ? std::string() : typed_name(target.substr(blank + 1));
    // The target of the reference goes into the browser state before the call, because the
    // arguments of refer: below name just the object, the kind of property and its new name.
    // Moving this after the call would send the request with the earlier selection in the state.
    st.full_name = cut_state_full_name(other);
    (slot ? st.slot : st.method) = cut_state_name(property);
    std::string object = name_part(receiver_of_title(title_of(box)));
    BridgeOutcome o = bridge_call(kPrimRefer, 0, object, "refer:",
                                  std::string(slot ? "slt" : "met"), typed_name(texts[0]));
    // The box asked for picks in its "to:" field; with the pick mode back at kNone,
    // pick_into_dialog ignores further selections.
    st.pick = PickMode::kNone;
    return o.value() ? 1 : 0;
  };
}

// --- cards and text files ----------------------------------------------------------------------

int make_card(WindowHandle box, const std::vector<std::string>& texts) {
  const BrowserState& st = browser_state();
  // This is the text object that open_make_card put into the title. It differs from the current
  // object when the box was opened on a card.
  std::string text_object = receiver_of_title(title_of(box));
  std::string card = typed_name(texts[0]);
  // The extension may stand anywhere in the name because a world can follow it, as in
  // "note.crd/pets".
  if (card.find(".crd") == std::string::npos) {
    warn("Card object must have extension .crd");
    return 0;
  }
  std::string file = typed_name(texts[1]);
  // A typed file name wins over typed card text. The text is used when no file is named: it is
  // written to kCardFile, and that file then becomes the source for mkcard:. With neither there is
  // nothing to make a card from.
  if (file.empty()) {
    if (texts[2].empty()) {
      warn("Card was not created");
      return 0;
    }
    if (!write_card_file(texts[2], "Open error of %s")) return 0;
    file = kCardFile;
  }
  if (!bridge_call(kPrimMkcard, 0, text_object, "mkcard:", card, file).value()) {
    warn("mkcard: error of " + card + " (object already exists?) from " + file);
    return 0;
  }
  // A copy is taken because st refers to the live state, which list_sons_of goes on to change.
  // When the current object is the text object itself, mkcard: was already sent to it and no
  // further arc is requested.
  std::string current = st.full_name;
  if (current != text_object) {
    // The new card of a card is a son of that card as well.
    if (!bridge_call(kPrimNarc, 2, card, "narc:", current).value()) {
      warn("cannot narc: to " + current);
      return 0;
    }
  }
  list_sons_of(current);
  return 1;
}

int make_text_file(WindowHandle box, const std::vector<std::string>& texts) {
  std::string father = receiver_of_title(title_of(box));
  std::string name = typed_name(texts[0]);
  // The object must exist before mktextfile: can be sent to it, so a refused new: ends the handler
  // here.
  if (!bridge_call(kPrimNew, 1, father, "new:", name).value()) return 0;
  return bridge_call(kPrimMktextfile, 0, name, "mktextfile:").value() ? 1 : 0;
}

int edit_card(WindowHandle box, const std::vector<std::string>& texts) {
  std::string card = receiver_of_title(title_of(box));
  // The expression below names just the card, so its new text has to be in kCardFile before
  // eval-card is evaluated. A failed write stops here, which keeps the method from running on an
  // incomplete file.
  if (!write_card_file(texts[0], "Open errror of %s")) return 0;
  if (!evaluate_method("(" + card + " eval-card)")) {
    warn("QUARN returned NIL on eval-card");
    return 0;
  }
  return 1;
}

// --- methods and slots -------------------------------------------------------------------------

// Add and edit: an edit first removes the old property named at the end of the title.
InputBoxHandler define_property(bool slot) {
  return [slot](WindowHandle box, const std::vector<std::string>& texts) {
    std::string title = title_of(box);
    std::string object = receiver_of_title(title);
    // The same handler serves both boxes. "dog/pets Edit Slot color" is an edit with old name
    // "color"; "dog/pets Add Slot" has the second word "Add", so old stays empty and nothing is
    // removed.
    bool edit = second_word(title) == "Edit";
    std::string old = after(title, slot ? "Edit Slot " : "Edit Method ");
    if (edit) {
      BridgeOutcome removed = slot ? bridge_call(kPrimDs, 2, object, "ds:", old)
                                   : bridge_call(kPrimDm, 1, object, "dm:", old);
      if (!removed.ok) return 0;
    }
    // The fields go in uncut, since the first may hold a condition or filter after the name and
    // the second may run over several lines. For object "dog/pets", the slot fields "color" and
    // "red" give "(dog/pets as: color : red)"; a method uses "am:" and "=>" in the same places.
    std::string expression = "(" + object + (slot ? " as: " : " am: ") + texts[0] +
                             (slot ? " : " : " => ") + texts[1] + ")";
    if (!evaluate(expression)) return 0;
    int column = slot ? kSlotColumn : kMethodColumn;
    load_column(column);
    SetText(browser_windows().headers[column], edit ? old : slot ? "SLOT" : "METHOD");
    return 1;
  };
}

// Edit method and edit slot: the bridge splits the definition into the two edit files.
void open_property_editor(bool slot) {
  const BrowserState& st = browser_state();
  const std::string& name = slot ? st.slot : st.method;
  // Both an object and a property must be current, as the request and the title are built from
  // them.
  if (st.full_name.empty() || name.empty()) return;
  // Files of an earlier edit must not pass for this property's text when the split fails.
  std::remove(kEditFileName);
  std::remove(kEditFileBody);
  // The outcome is not tested: the text arrives through the two files removed above, and if they
  // were not written again, file_text gives empty fields.
  if (slot) bridge_call(kPrimGs, 3, st.full_name, "gs:", name);
  else bridge_call(kPrimGm, 1, st.full_name, "gm:", name);
  // The name must stay last in the title, as define_property takes everything after "Edit Slot "
  // or "Edit Method " for the property to replace.
  std::string title = object_and_world() + (slot ? " Edit Slot " : " Edit Method ") + name;
  std::vector<FieldSpec> fields =
      slot ? std::vector<FieldSpec>{field("Slot Name    Slot Condition:", file_text(kEditFileName), 300, 80),
                                    field("Slot Value:", file_text(kEditFileBody), 500, 300)}
           : std::vector<FieldSpec>{field("Method Name       Filter =>", file_text(kEditFileName), 300, 80),
                                    field("Method Body", file_text(kEditFileBody), 600, 300)};
  open_box(title, define_property(slot), 1, fields, slot ? "edSltHelp" : "edMetHelp");
}

// --- queries -----------------------------------------------------------------------------------

struct Query {
  int command;
  // code and variant go unchanged into the first two arguments of bridge_call and have to fit the
  // selector of the same row.
  int code;
  int variant;
  const char* selector;
  bool slot;
};

// Row order matters: open_query uses the index of the matching row to pick the title from
// kQueryTitles, so a row added or moved here needs the same change there.
constexpr Query kQueries[] = {
    {2101, 151, 1, "one:", false},  {2102, 151, 1, "one:", true},
    {2103, 152, 2, "all:", false},  {2104, 152, 2, "all:", true},
    {2201, 153, 3, "oneA:", false}, {2202, 153, 3, "oneA:", true},
    {2203, 155, 5, "allA:", false}, {2204, 155, 5, "allA:", true},
    {2301, 154, 4, "oneD:", false}, {2302, 154, 4, "oneD:", true},
    {2303, 156, 6, "allD:", false}, {2304, 156, 6, "allD:", true},
};

// Titles one to four must begin with %s, because run_query reads the world back from the first
// word. The others may leave the name out, since those queries take their receiver from the
// browser state; snprintf ignores the argument that is then left over.
const char* const kQueryTitles[] = {
    "%s Find one object in this world with method", "%s Find one object in this world with slot",
    "%s Find all objects in this world with method", "%s Find all objects in this world with slot",
    "Find one ancestor with method", "Find one ancestor with slot",
    "%s Find all ancestors with method", "%s Find all ancestors with slot",
    "Find one descendant with method", "Find one descendant with slot",
    "Find all descendants with method", "Find all descendants with slot",
};

InputBoxHandler run_query(const Query& q) {
  return [q](WindowHandle box, const std::vector<std::string>& texts) {
    const BrowserState& st = browser_state();
    // In this world: the receiver "-/world" with the option word !W, split by the bridge.
    std::string receiver = q.command < 2200 ? "-/" + receiver_of_title(title_of(box)) + " !W"
                                            : st.full_name;
    // For a box titled "pets Find one object in this world with slot", the receiver is "-/pets
    // !W". A field may end in a line feed, which must not become part of the property name.
    BridgeOutcome o = bridge_call(q.code, q.variant, receiver, q.selector,
                                  std::string(q.slot ? "slt" : "met"), cut_at_line_feed(texts[0]));
    if (!o.ok) {
      warn("QUARN returned NIL on query");
      return 0;
    }
    // refill_column shows what the display list holds. An answer without a value is a query that
    // found nothing, so the list is emptied first; otherwise the earlier objects would stay on
    // show as if they were the result.
    if (o.status != kStatusValue) display_list(kObjectList).clear();
    refill_column(kObjectColumn);
    reset_property_columns();
    return 1;
  };
}

void open_query(int command) {
  const BrowserState& st = browser_state();
  for (std::size_t i = 0; i < std::size(kQueries); ++i) {
    const Query& q = kQueries[i];
    if (q.command != command) continue;
    bool world = command < 2200;
    // Ancestor and descendant queries start from the current object and have no receiver without
    // one. World queries need just the world and open regardless.
    if (!world && st.full_name.empty()) return;
    char title[256];
    std::snprintf(title, sizeof title, kQueryTitles[i],
                  world ? st.world.c_str() : st.full_name.c_str());
    const char* topic = world ? "findwHelp" : command < 2300 ? "findaHelp" : "finddHelp";
    open_box(title, run_query(q), 0,
             {field(q.slot ? "Enter &a slot name: " : "Enter &a method name: ", "", 300, 30)},
             topic);
    return;
  }
}

// --- opening ------------------------------------------------------------------------------------

void open_new_object() {
  const BrowserState& st = browser_state();
  // With a current object the new one becomes its son and the father is read from the title.
  // Without one the box has a second field for the father, and a handler that does not read the
  // title.
  if (!st.full_name.empty()) {
    open_box(object_and_world() + " New Object", new_son, 0,
             {field("Type &a new object name:", "", 300, 30)}, "newHelp");
    return;
  }
  open_box("<NewObj>/" + st.world + " New Object", new_object_with_father(st.world), 0,
           {field("Type &a new object name:", "", 300, 30),
            field("Type &a fath. object name:", "", 300, 30)},
           "newHelp");
}

void open_refer() {
  const BrowserState& st = browser_state();
  // The title starting with the object and " obj" is what makes refer_object use the one-field
  // form; the two-field box below must not have "obj" as its second word.
  if (!st.full_name.empty()) {
    open_box(object_and_world() + " obj refered to by", refer_object, 0,
             {field("Type &a new refering object name", "", 300, 30)}, "referHelp");
    return;
  }
  open_box("New refering object", refer_object, 0,
           {field("Type &a new refering object name", "", 300, 30),
            field("Type &a refered_to object name", "", 300, 30)},
           "referHelp");
}

void open_make_card() {
  const BrowserState& st = browser_state();
  if (st.object.empty()) return;
  std::string full = object_and_world();
  std::string text_object;
  if (full.find(".txt") != std::string::npos) {
    text_object = full;
  } else if (full.find(".crd") != std::string::npos) {
    // A card is not itself a text object, so its "textfile" value supplies the one that mkcard: is
    // sent to. make_card later sees that this differs from the current card and adds the arc to
    // the card.
    BridgeOutcome o = bridge_call(kPrimGv, 1, full, "gv:", std::string("textfile"));
    if (!o.value()) {
      warn("Text object can not be found");
      return;
    }
    text_object = o.text;
  } else {
    warn("Father of the new card must be a text object or card object");
    return;
  }
  open_box(text_object + " Make New Card", make_card, 0,
           {field("Type &a <cardName>.crd/<world>", ".crd/" + st.world, 300, 30),
            field("Either from the file:", "", 300, 30),
            field("Or write Card Text:", "", 500, 300)},
           "mkcardHelp");
}

void open_make_text_file() {
  const BrowserState& st = browser_state();
  if (st.full_name.empty()) return;
  // The database directory by its name, as the text file's path inside it reads.
  std::string dir = st.database_path.substr(st.database_path.find_last_of('/') + 1);
  // For the path "/data/zoo" and world "pets" the label reads "./zoo/pets/<aTextFile>". A path
  // without a slash is used whole, as npos + 1 wraps to 0.
  std::string label = "./" + dir + "/" + st.world + "/<aTextFile>";
  open_box(st.full_name + " Make New TextFile under", make_text_file, 0,
           {FieldSpec{label, ".txt/" + st.world, 300, 30, 0}}, "mktextHelp");
}

void open_property_reference(bool slot) {
  const BrowserState& st = browser_state();
  if (st.full_name.empty()) return;
  const std::string& property = slot ? st.slot : st.method;
  std::vector<FieldSpec> fields =
      slot ? std::vector<FieldSpec>{field("refers its slot (Type a new slt name)", "", 300, 60),
                                    field("to: other object's slot (Navigate to)",
                                          st.full_name + " " + property, 300, 60)}
           : std::vector<FieldSpec>{field("refers its met.(Type a new met name)", "", 300, 60),
                                    field("to: other object's met.(Navigate to it)",
                                          st.full_name + " " + property, 300, 60)};
  // The "to:" field starts with the current selection, and the pick mode lets later selections
  // replace it while the box is open. The object in the title stays the one that receives the
  // reference.
  open_box(object_and_world() + (slot ? " slt Reference" : " met Reference"),
           property_reference(slot), 0, fields, "refermHelp",
           slot ? PickMode::kSlot : PickMode::kMethod);
}

void open_edit_card() {
  const BrowserState& st = browser_state();
  if (st.full_name.empty()) return;
  if (!evaluate_method("(" + st.full_name + " edit-card)"))
    warn(st.full_name + " Edit Card", "prim getcard: returned NIL");
  open_box(st.full_name + " Edit Card", edit_card, 0,
           {field("Card Text", file_text(kCardFile), 500, 300)}, "editHelp");
}

// A box about the current object; nothing without one.
void open_object_box(const char* what, InputBoxHandler handler, const char* label,
                     const char* topic, PickMode pick) {
  if (browser_state().full_name.empty()) return;
  open_box(object_and_world() + what, std::move(handler), 0, {field(label, "", 300, 30)}, topic,
           pick);
}

}  // namespace

// This relies on names without blanks: "dog/pets New Arc" gives "dog/pets". A title without a
// blank is returned whole.
std::string receiver_of_title(std::string_view title) {
  return std::string(title.substr(0, title.find(' ')));
}

// Cuts at the first blank or line feed, so "dog big" gives "dog". Leading blanks are not skipped:
// a text that begins with one gives an empty name.
std::string typed_name(std::string_view text) {
  return std::string(text.substr(0, text.find_first_of(" \n")));
}

void pick_into_dialog(const std::string& full_name, const std::string& property) {
  // The pick mode decides which selections count. An arc or ancestor box takes plain objects into
  // field 0 and ignores selected properties; a reference box does the reverse and fills field 1,
  // in the form "cat/home speak" that property_reference splits again.
  switch (browser_state().pick) {
    case PickMode::kObject:
      if (property.empty()) set_dialog_field_text(0, full_name);
      break;
    case PickMode::kMethod:
    case PickMode::kSlot:
      // The reference boxes take the other property in their "to:" field.
      if (!property.empty()) set_dialog_field_text(1, full_name + " " + property);
      break;
    case PickMode::kNone:
      break;
  }
}

bool open_browser_dialog(int command) {
  // The result tells whether the command belongs to this function, not whether a box opened:
  // commands that need a current object return true without one, so the caller does not look for
  // another meaning.
  const BrowserState& st = browser_state();
  switch (command) {
    case 302:
      open_box("Make World", make_world, 0, {field("Enter &a new world name:", "", 300, 30)},
               "mkwHelp");
      return true;
    case 1000: open_new_object(); return true;
    case 1001:
      open_object_box(" New Arc", new_arc, "To a Father (click object in Browser)", "narcHelp",
                      PickMode::kObject);
      return true;
    case 1002: open_refer(); return true;
    case 1003:
      open_object_box(" Default ViewedAS of", set_viewed_as, "Type an ancestor name", "vasHelp",
                      PickMode::kObject);
      return true;
    case 1101:
      open_object_box(" Delete Arc", delete_arc, "Navigate to a father", "darcHelp",
                      PickMode::kObject);
      return true;
    case 1004: case 1201: open_make_card(); return true;
    case 1005: case 1205: open_make_text_file(); return true;
    case 1006:
    case 1007: {
      // Without a current object there is no receiver to put into the title, from which
      // define_property takes it.
      if (st.full_name.empty()) return true;
      bool slot = command == 1007;
      std::vector<FieldSpec> fields =
          slot ? std::vector<FieldSpec>{field("Slot Name      Slot Condition:", "", 300, 60),
                                        field("Slot Value:", "", 500, 120)}
               : std::vector<FieldSpec>{field("Method Name      Filter =>", "", 300, 60),
                                        field("Method Body", "", 500, 301)};
      open_box(object_and_world() + (slot ? " Add Slot" : " Add Method"), define_property(slot), 1,
               fields, slot ? "asHelp" : "amHelp");
      return true;
    }
    case 1900: open_property_editor(false); return true;
    case 2001: open_property_editor(true); return true;
    case 1505: open_property_reference(false); return true;
    case 1605: open_property_reference(true); return true;
    case 2501: open_edit_card(); return true;
    default: break;
  }
  // These ranges must cover the command numbers in kQueries; a query added to the table outside
  // them would not reach open_query.
  if ((command >= 2101 && command <= 2104) || (command >= 2201 && command <= 2204) ||
      (command >= 2301 && command <= 2304)) {
    open_query(command);
    return true;
  }
  return false;
}

}  // namespace quarn
