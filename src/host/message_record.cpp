/*
 * Holds one process-wide file handle that opening, writing and closing share, null while there is
 * no record.
 */
#include "host/message_record.h"

#include <cstdio>

namespace quarn {
namespace {
std::FILE* record = nullptr;
}  // namespace

bool open_message_record() {
  // Closing first keeps a second open from leaking the earlier handle.
  close_message_record();
  record = std::fopen(kMessageRecordFile, "w");
  if (record == nullptr) {
    std::fputs("QUARNproto file open error\n", stdout);
    return false;
  }
  return true;
}

void record_message(const std::string& text) {
  if (record == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), record);
  std::fputc('\n', record);
  std::fflush(record);
}

void close_message_record() {
  if (record != nullptr) std::fclose(record);
  // Null makes a repeated close, or a later record_message, do nothing.
  record = nullptr;
}

bool message_record_open() { return record != nullptr; }

}  // namespace quarn
