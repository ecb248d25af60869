#include "showwin/rich_text.h"

namespace quarn::showwin {

void append_styled(RichText& doc, std::string_view bytes, const TextStyle& style) {
  if (bytes.empty()) return;
  std::size_t start = doc.text.size();
  doc.text.append(bytes);
  if (!doc.runs.empty() && doc.runs.back().style == style) {
    doc.runs.back().end = doc.text.size();
    return;
  }
  doc.runs.push_back({start, doc.text.size(), style});
}

bool runs_are_well_formed(const RichText& doc) {
  if (doc.text.empty()) return doc.runs.empty();
  std::size_t at = 0;
  for (std::size_t i = 0; i < doc.runs.size(); ++i) {
    const StyledRun& run = doc.runs[i];
    if (run.start != at || run.end <= run.start) return false;
    if (i > 0 && doc.runs[i - 1].style == run.style) return false;
    if (run.style.font < -1 || run.style.font >= static_cast<int>(doc.fonts.size())) return false;
    at = run.end;
  }
  return at == doc.text.size();
}

}  // namespace quarn::showwin
