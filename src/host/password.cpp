/*
 * Turns a typed password into a scrambled, escaped text and uses that text to confirm or set the
 * password of the open database. The Settings path cuts and compares its two fields, then hands
 * over to scramble_password, which compares the scrambled text with the stored one and writes the
 * slot when a new password is allowed. Reasons for a refusal come back through an optional notice.
 */
#include "host/password.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/interp.h"
#include "core/value.h"
#include "odb/prims/password_gate.h"

namespace quarn {
namespace {

// A notice is written only on refusal and left alone on success, so a caller that reuses one has
// to clear it first.
void tell(PasswordNotice* notice, const char* text) {
  if (notice != nullptr) *notice = PasswordNotice{text, kPasswordCaption};
}

// Whether the slot text fits the string that stores it.
bool storable(const std::string& slot_text) { return slot_text.size() + 1 <= kMaxTextBytes; }

}  // namespace

std::string scramble_key() {
  static bool reported = false;
  const char* key = std::getenv(kScrambleKeyVariable);
  if (key == nullptr || key[0] == '\0') return kDefaultScrambleKey;
  std::string_view k(key);
  if (k.size() == kScrambleKeyLength) return std::string(k);
  if (!reported) {
    std::printf("%s must hold %zu characters; the default key is used\n", kScrambleKeyVariable,
                kScrambleKeyLength);
    reported = true;
  }
  return kDefaultScrambleKey;
}

std::string scramble_text(std::string_view password, std::string_view key) {
  std::string out;
  if (key.empty()) return out;
  int pad = ' ';
  for (std::size_t i = 0; i < password.size(); ++i) {
    int c = static_cast<signed char>(password[i]);
    int k = static_cast<signed char>(key[i % key.size()]);
    // Sums below 128 wrap to large 16-bit values and take the last branch: 97 + 113 gives 82 and
    // one character, while 32 + 55 gives -41, held as 65495, and three characters.
    auto b = static_cast<std::uint16_t>(c + k - 128);
    if (b < 32) {
      out += static_cast<char>(b + 32);
    } else if (b < 100) {
      out += static_cast<char>(b);
    } else if (b < 132) {
      out += static_cast<char>(pad);
      out += static_cast<char>(b - 90);
      ++pad;
    } else {
      out += static_cast<char>(pad);
      out += static_cast<char>((b - 100) & 0xFF);
      out += static_cast<char>(pad + 1);
      pad += 2;
    }
  }
  return out;
}

std::string password_slot_text(std::string_view scrambled) {
  std::string out;
  for (char c : scrambled) {
    // Without the unsigned cast, byte 0xFF would be -1 where char is signed and miss its case.
    switch (static_cast<unsigned char>(c)) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case 0: out += "\\000"; break;
      case 0xFF: out += "\\377"; break;
      default: out += c;
    }
  }
  return out;
}

int scramble_password(const std::string& text, PasswordNotice* notice) {
  if (text.empty()) return 0;
  std::string scrambled = password_slot_text(scramble_text(text, scramble_key()));
  const std::string& stored = stored_password();
  // The match comes before the gate test, since confirming the stored password is what opens a
  // closed gate; with no stored password both tests are skipped and the text can become the first
  // one.
  if (!stored.empty() && scrambled == stored) {
    set_password_gate(true);
    return 1;
  }
  if (!stored.empty() && !password_gate_open()) {
    tell(notice, kWrongPasswordText);
    return 0;
  }
  if (!storable(scrambled)) {
    tell(notice, kPasswordUnstorableText);
    return 0;
  }
  if (!write_password_slot(scrambled)) {
    tell(notice, g.odb_open ? kPasswordWriteRefusedText : kPasswordNoDatabaseText);
    return 0;
  }
  set_stored_password(scrambled);
  set_password_gate(true);
  return 1;
}

PasswordStep settings_password(std::string_view password, std::string_view confirmation,
                               PasswordNotice* notice) {
  std::string_view given = password.substr(0, kPasswordFieldMax);
  if (given.empty()) return PasswordStep::kNone;
  if (given != confirmation.substr(0, kPasswordFieldMax)) {
    tell(notice, kPasswordMismatchText);
    return PasswordStep::kMismatch;
  }
  return scramble_password(std::string(given), notice) == 1 ? PasswordStep::kAccepted
                                                             : PasswordStep::kRefused;
}

}  // namespace quarn
