// The record of the message input box: the file "QUARNProto" in the directory the program was
// started in, holding every text sent from the box, each followed by a line feed.
//
// Invariants:
//  1. The file is created (emptied) when the input box's window class is registered, that is
//     once when the window front end starts, and closed when the program is closed from the
//     Browser. Without it the program goes on without a record.
//  2. Each record is flushed at once, so the file holds every text sent so far even when the
//     program ends abnormally.
#pragma once

#include <string>

namespace quarn {

inline constexpr char kMessageRecordFile[] = "QUARNProto";

// Creates the record in the current directory; on failure prints "QUARNproto file open
// error\n" on standard output and returns false. Reopening empties the file again.
bool open_message_record();
// Appends the text and a line feed; nothing when the record is not open.
void record_message(const std::string& text);
void close_message_record();
bool message_record_open();

}  // namespace quarn
