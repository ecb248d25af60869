// report_request: a failed tree request becomes catalogue messages, and the caller learns
// whether to give up (1) or to answer NIL quietly (0). Give-up messages are always printed;
// the others only while error output is on.
#include <cstdio>

#include "core/interp.h"
#include "core/catalogue.h"
#include "odb/tree/tree_request.h"

namespace quarn {
namespace {

// Yields the K argument of the messages. A property code of a group of three names its kind by its
// offset from the first code, so 3, 4 and 5 give the method, the slot definition and the slot
// value. A code outside the listed ones gives an empty string rather than null, and its messages
// don't use K.
const char* kind_word(int code) {
  switch (code) {
    case 0: case 3: case 9: case 92: case 109: case 112: return "method";
    case 1: case 4: case 10: case 110: return "slot-def.name";
    case 2: case 5: case 11: case 111: return "slot-val.name";
    default: return "";
  }
}

// A request may leave names it does not use as null; the message arguments must be strings, so
// null becomes empty here.
const char* text(const char* s) { return s ? s : ""; }

// The arguments of one request, named as in the reporting table.
struct Args {
  // Borrowed pointers, valid only while the reported request lives: O and W are its first object
  // and world, O2 and W2 the second pair.
  const char *K, *P, *O, *W, *O2, *W2;
};

// Prints message n: always when `give_up`, else only with error output on.
void say(bool give_up, int n, std::initializer_list<MsgArg> args) {
  if (give_up) msg_print(n, args);
  else err_print(n, args);
}

// Decodes the tree error numbers that set_world_error leaves under code 31, whatever operation met
// them. dispatch also uses 31 for a search of ancestor holders, so a failure of that request is
// decoded by this table too. Number 15 is the one build_list sets. In each case the flag given to
// say and the returned value must agree.
int report_world_error(int err, const Args& a) {
  switch (err) {
    case 5: say(false, 39, {a.W}); return 0;
    case 10: case 12: say(true, 31, {}); return 1;
    case 11: say(true, 87, {}); return 1;
    case 13: say(true, 194, {}); return 1;
    case 15: say(true, 117, {}); return 1;
    case 1: say(false, 110, {}); return 0;
    case 2: say(false, 112, {a.O, "/", a.W}); return 0;
    case 3: say(false, 114, {a.W, a.O}); return 0;
    case 4: say(true, 116, {}); return 1;
    default: return 0;
  }
}

// Shared by the plain searches (9 to 11) and the iteration codes. Only error 4 makes the caller
// give up; the others are quiet and return 0.
int report_search(int code, int err, const Args& a) {
  switch (err) {
    case 1:
      // These two codes name the kind, property and object in full; the other search codes, 92
      // included, print only the property.
      if (code == 9 || code == 112) say(false, 80, {a.K, a.P, a.O, "/", a.W});
      else say(false, 83, {a.P});
      return 0;
    case 2: case 3: say(false, 82, {a.O, "/", a.W}); return 0;
    case 4:
      say(true, 86, {a.K, a.O, "/", a.W});
      say(true, 87, {});
      return 1;
    case 5: say(false, 88, {a.W2, a.O, "/", a.W}); return 0;
    case 6: say(false, 88, {a.W2, a.O2, "/", a.W2}); return 0;
    case 7: say(false, 92, {a.O, "/", a.W, a.O2, "/", a.W2}); return 0;
    default: return 0;
  }
}

int report_add_arc(int err, const Args& a) {
  // The heading must be as loud as the detail after it. With error 5 and error output off, 47 and
  // 56 are both printed; with error 3, both 47 and 52 stay silent.
  bool g1 = err == 5 || err == 6;
  // Heading 47 goes before errors 1 to 9 and 11. Errors 10, 12 and 13 have only their own
  // messages.
  if (err != 10 && err != 12 && err != 13 && err >= 1 && err <= 11) say(g1, 47, {});
  switch (err) {
    case 1: say(false, 48, {a.W2, a.O2}); break;
    case 2: say(false, 50, {a.W, a.O}); break;
    case 3: say(false, 52, {a.O2, "/", a.W2}); break;
    case 4: say(false, 54, {}); break;
    case 5: say(true, 56, {a.O, "/", a.W}); return 1;
    case 6: say(true, 58, {}); return 1;
    case 7: say(false, 60, {}); break;
    case 8: say(false, 62, {}); break;
    case 9: say(false, 64, {}); break;
    case 10: say(false, 65, {a.O, "/", a.W}); break;
    // Prints its own message and then the same pair as error 12, so a change to one pair belongs
    // in both cases.
    case 11:
      say(false, 67, {a.O, "/", a.W});
      say(false, 70, {a.W2});
      say(false, 72, {a.W});
      break;
    case 12:
      say(false, 70, {a.W2});
      say(false, 72, {a.W});
      break;
    case 13: say(false, 72, {a.W}); break;
    default: break;
  }
  return 0;
}

int report_remove_arc(int err, const Args& a) {
  // Heading 68 goes before errors 1 to 4 and 6; error 5 prints two messages of its own and 7 to 12
  // one each. Nothing here gives up, so the result is 0 throughout.
  if ((err >= 1 && err <= 4) || err == 6) say(false, 68, {});
  switch (err) {
    case 1: say(false, 69, {a.W2, a.O2}); break;
    case 2: say(false, 71, {a.W, a.O}); break;
    case 3: say(false, 73, {a.O2, "/", a.W2}); break;
    case 4: say(false, 75, {a.O, "/", a.W}); break;
    case 5: say(false, 76, {}); say(false, 77, {}); break;
    case 6: say(false, 79, {}); break;
    case 7: say(false, 70, {a.W2}); break;
    case 8: say(false, 72, {a.W}); break;
    case 9: say(false, 74, {a.W}); break;
    case 10: say(false, 66, {a.O, a.O2}); break;
    case 11: say(false, 81, {a.O2, a.O}); break;
    case 12: say(false, 84, {a.O2, a.O}); break;
    default: break;
  }
  return 0;
}

}  // namespace

int report_request(const TreeRequest& r) {
  // Tested before the sign, because tree_request sets this value before any operation runs and it
  // must not be decoded by code.
  if (r.result == kResultNoDatabase) {
    std::fputs("Activate TAVI Browser and select a base!\n", stdout);
    return 1;
  }
  if (r.result >= 0) return 0;
  // Operations return failures as negated error numbers, and the same number means different
  // things under different codes, hence the switch on the code first.
  int err = -r.result;
  int code = r.code;
  Args a{kind_word(code), text(r.prop), text(r.name1), text(r.world1), text(r.name2),
         text(r.world2)};
  switch (code) {
    case 31: return report_world_error(err, a);
    case 0: case 1: case 2:
      switch (err) {
        case 1: say(false, 34, {a.K, a.P, a.O, "/", a.W}); return 0;
        case 3: say(false, 35, {a.K, a.P, a.O, "/", a.W}); return 0;
        case 4:
          say(true, 36, {a.K, a.P, a.O, "/", a.W});
          say(true, 37, {});
          return 1;
        default: return 0;
      }
    case 3: case 4: case 5:
      // As op_outtab sets them: 1 no such object, 2 no entry of that name and kind in its world
      // string, 3 world not registered, 4 the entry exists but this object does not hold it.
      switch (err) {
        case 1: say(false, 40, {a.K, a.P, a.O, "/", a.W}); return 0;
        case 2:
          say(false, 41, {a.K, a.P, a.O, "/", a.W});
          say(false, 42, {a.K, a.P});
          return 0;
        case 3:
          say(false, 43, {a.K, a.P, a.O, "/", a.W});
          say(false, 44, {a.W});
          return 0;
        case 4:
          say(false, 45, {a.K, a.P, a.O, "/", a.W});
          say(false, 46, {a.K});
          return 0;
        default: return 0;
      }
    case 9: case 10: case 11: case 109: case 110: case 111: case 112: case 92:
      return report_search(code, err, a);
    case 12:
      if (err == 1) say(false, 94, {a.W});
      return 0;
    case 13: case 14: case 15: {
      bool del = code == 15;
      switch (err) {
        // Error 1 differs by code: 13 and 14 print 95 and give up, while 15 prints 97 quietly and
        // returns 0.
        case 1: say(!del, del ? 97 : 95, {a.W}); return del ? 0 : 1;
        case 2: say(false, del ? 98 : 96, {a.W}); return 0;
        case 3: say(false, 99, {a.W}); return 0;
        case 4: say(true, 100, {a.W}); return 1;
        default: return 0;
      }
    }
    case 16:
      switch (err) {
        case 1: say(true, 101, {}); say(true, 102, {}); return 1;
        case 2: say(true, 103, {}); return 1;
        case 3: say(true, 101, {}); say(true, 105, {}); return 1;
        case 4: say(true, 106, {}); return 1;
        default: return 0;
      }
    case 17:
      if (err != 1) return 0;
      say(true, 107, {});
      say(true, 108, {});
      return 1;
    case 24:
      if (err == 1) { say(true, 118, {}); return 1; }
      if (err == 2) { say(true, 119, {}); say(true, 120, {}); return 1; }
      return 0;
    case 28:
      switch (err) {
        case 1: say(false, 121, {a.O, "/", a.W, a.W}); return 0;
        case 2: say(false, 122, {a.O, "/", a.W}); return 0;
        case 3: say(false, 123, {a.O, "/", a.W}); return 0;
        default: return 0;
      }
    case 29: case 30:
      if (err != 1) return 0;
      say(true, 124, {a.W});
      return 1;
    case 44:
      if (err == 1) say(false, 39, {});
      return 0;
    case 61: case 62: case 63: case 64: case 65: return report_add_arc(err, a);
    case 81: case 82: case 83: case 84: case 85: return report_remove_arc(err, a);
    case 90: case 91:
      if (err == 1) { say(true, 125, {}); say(true, 126, {a.W, a.O}); return 1; }
      if (err == 2) { say(true, 127, {}); say(true, 128, {a.O, "/", a.W}); return 1; }
      return 0;
    // A code without a case here fails silently with 0, so an operation whose errors should be
    // seen needs its own case.
    default: return 0;
  }
}

}  // namespace quarn
