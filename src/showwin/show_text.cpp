/*
 * Reads a bounded amount of a file, decides from its first bytes whether it is rich text, and
 * builds the document for a show window. load_show_text gathers the bytes and hands them to
 * show_text_from_bytes, which checks the size and then chooses parse_rtf or plain_text. A failure
 * comes back as a ShowText made by failed, with status and message set and no document.
 */
#include "showwin/show_text.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/installation.h"

namespace quarn::showwin {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

ShowText failed(ShowTextStatus status, std::string message) {
  ShowText t;
  t.status = status;
  t.message = std::move(message);
  return t;
}

}  // namespace

std::string_view first_line_of(std::string_view bytes) {
  std::size_t n = std::min<std::size_t>(bytes.size(), 9);
  std::size_t lf = bytes.substr(0, n).find('\n');
  return bytes.substr(0, lf == std::string_view::npos ? n : lf + 1);
}

RichText plain_text(std::string_view bytes) {
  RichText doc;
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\r') {
      text += '\n';
      // The "\n" of a pair is skipped here, so "a\r\n\rb" becomes "a\n\nb".
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      text += c;
    }
  }
  append_styled(doc, text, TextStyle{});
  return doc;
}

ShowText show_text_from_bytes(std::string bytes, std::string_view name) {
  if (bytes.size() > kMaxShowFileBytes)
    return failed(ShowTextStatus::kTooLarge, std::string(name) + ": file is too large (more than " +
                                                 std::to_string(kMaxShowFileBytes) + " bytes)");
  ShowText t;
  t.rich = looks_like_rtf(first_line_of(bytes));
  if (t.rich) {
    RtfResult r = parse_rtf(bytes);
    if (r.status != RtfStatus::kOk) {
      ShowText bad = failed(ShowTextStatus::kBadRichText, std::string(name) + ": " + r.message);
      bad.rich = true;
      return bad;
    }
    t.doc = std::move(r.doc);
  } else {
    t.doc = plain_text(bytes);
  }
  // Moved last, because both readers above still need the bytes.
  t.raw = std::move(bytes);
  return t;
}

ShowText load_show_text(const std::string& name) {
  const std::string path = installed_file_path(name);
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) return failed(ShowTextStatus::kCannotOpen, path + ": cannot be opened");
  std::string bytes;
  char buf[65536];
  while (bytes.size() <= kMaxShowFileBytes) {
    std::size_t n = std::fread(buf, 1, sizeof buf, f.get());
    if (n == 0) break;
    // One byte past the limit is kept on purpose: it ends the loop and lets show_text_from_bytes
    // tell a file that is too large from one exactly at the limit.
    bytes.append(buf, std::min(n, kMaxShowFileBytes + 1 - bytes.size()));
  }
  if (std::ferror(f.get())) return failed(ShowTextStatus::kCannotOpen, path + ": read error");
  return show_text_from_bytes(std::move(bytes), path);
}

}  // namespace quarn::showwin
