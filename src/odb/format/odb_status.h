// The outcome of a storage call in the object database.
//
// Invariants:
//  1. A default-constructed Status is OK; every other status carries a short message that names
//     the file or record concerned.
//  2. Corruption (the bytes are there but make no sense) is always distinct from I/O failure (the
//     bytes could not be read or written), and running out of space is distinct from both, so
//     that a caller can tell "the file is damaged" from "the disk is full".
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace quarn {

enum class StatusCode : uint8_t {
  kOk,
  kNotFound,    // the file or directory does not exist
  kCorruption,  // the file exists but its contents are short, out of range or inconsistent
  kIoError,     // the operating system refused or failed the read or write
  kNoSpace,     // the device is full
  kNoMemory,    // the records could not be allocated
};

class Status {
 public:
  Status() = default;
  static Status Ok() { return Status(); }
  static Status NotFound(std::string m) { return Status(StatusCode::kNotFound, std::move(m)); }
  static Status Corruption(std::string m) { return Status(StatusCode::kCorruption, std::move(m)); }
  static Status IoError(std::string m) { return Status(StatusCode::kIoError, std::move(m)); }
  static Status NoSpace(std::string m) { return Status(StatusCode::kNoSpace, std::move(m)); }
  static Status NoMemory(std::string m) { return Status(StatusCode::kNoMemory, std::move(m)); }

  bool ok() const { return code_ == StatusCode::kOk; }
  bool is_not_found() const { return code_ == StatusCode::kNotFound; }
  bool is_corruption() const { return code_ == StatusCode::kCorruption; }
  bool is_io_error() const { return code_ == StatusCode::kIoError; }
  bool is_no_space() const { return code_ == StatusCode::kNoSpace; }
  bool is_no_memory() const { return code_ == StatusCode::kNoMemory; }
  StatusCode code() const { return code_; }
  const std::string& message() const { return msg_; }

 private:
  Status(StatusCode c, std::string m) : code_(c), msg_(std::move(m)) {}
  StatusCode code_ = StatusCode::kOk;
  std::string msg_;
};

}  // namespace quarn
