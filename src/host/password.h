// The database password: `scramble_password` turns a password into its scrambled text and
// checks it against, or stores it as, the password of the open database (the slot "passWd" of
// TAVI/TAVI); a password accepted opens the password gate (odb/prims/password_gate.h).
//
// Invariants:
//  1. Passwords are compared and stored only in scrambled form (password_slot_text). The scramble key is a setting of
//     the installation (the environment variable QUARNKEY, kDefaultScrambleKey without it);
//     every installation that opens the same databases must use the same key.
//  2. A stored password is replaced only after it was confirmed in this run (the gate is open);
//     a wrong one changes nothing.
//  3. The stored password and the gate change only when the slot has been written: a password
//     that cannot be stored (no database, a scrambled text that no string can hold, a refused
//     write) is reported and changes nothing. Confirming the stored password needs no write.
//  4. No password, clear or scrambled, is ever printed.
#pragma once

#include <string>
#include <string_view>

namespace quarn {

inline constexpr char kScrambleKeyVariable[] = "QUARNKEY";
inline constexpr char kDefaultScrambleKey[] = "qRn7";
inline constexpr std::size_t kScrambleKeyLength = 4;
inline constexpr std::size_t kPasswordFieldMax = 63;  // characters read from the fields

inline constexpr char kPasswordCaption[] = "Password Error";
inline constexpr char kWrongPasswordText[] = "Sorry, wrong passWd";
inline constexpr char kPasswordMismatchText[] = "Check your password!";
inline constexpr char kPasswordUnstorableText[] =
    "The password cannot be stored in this database: choose a shorter one";
inline constexpr char kPasswordNoDatabaseText[] = "Load ODB first";
inline constexpr char kPasswordWriteRefusedText[] = "QUARN returned NIL on -pv: passWd";

// An error box for the window to show (system-modal, error icon); empty text: none.
struct PasswordNotice {
  std::string text;
  std::string caption;
};

// The key of this installation: QUARNKEY when it holds exactly 4 characters, else the default
// (a QUARNKEY of another length is reported once on standard output).
std::string scramble_key();

// The scrambled text of `password` under the 4-character `key`.
std::string scramble_text(std::string_view password, std::string_view key);

// The scrambled text as the slot "passWd" holds it, which is what passwords are compared in: a
// string of the database keeps its escapes as written, so a quote, a backslash, a line break,
// a NUL and the byte 0xFF of the scrambled text are held as the escapes \", \\, \n, \r,
// \000 and \377. Every other byte stands for itself, so a text without those bytes is held
// unchanged.
std::string password_slot_text(std::string_view scrambled);

// Scrambles `text` and checks it against the stored password, or stores it (see invariants).
// 1 when accepted, 0 when refused (with `notice` filled when given).
int scramble_password(const std::string& text, PasswordNotice* notice = nullptr);

// The password part of the Settings dialog's OK: nothing for an empty password field, a
// mismatch notice when the confirmation differs, else scramble_password. Both fields are read
// up to kPasswordFieldMax characters.
enum class PasswordStep { kNone, kMismatch, kAccepted, kRefused };
PasswordStep settings_password(std::string_view password, std::string_view confirmation,
                               PasswordNotice* notice = nullptr);

}  // namespace quarn
