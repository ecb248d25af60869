#include "showwin/regions.h"

#include <algorithm>

#include "showwin/show_title.h"

namespace quarn::showwin {

RegionState& region_state() {
  static RegionState state;
  return state;
}

std::string click_argument(long x, long y) {
  return "\"" + std::to_string(x) + " " + std::to_string(y) + "\"";
}

void region_shift_click(RegionState& state, std::string_view title) {
  state.picture = split_title(title).receiver;
  state.region = file_name_part(title);
}

RegionStep region_menu(RegionState& state, int command) {
  RegionStep step;
  switch (command) {
    case kCmdSetRegion:
      state.mode = kRegionDefining;
      step.calls.push_back({"setRegion", {state.picture, state.region}, "setRegion return NIL"});
      step.new_title = state.picture + " setRegion ";
      break;
    case kCmdFindRegion:
      step.calls.push_back({"findRegion", {state.picture, state.region}, "bmpLBTN_DN return NIL"});
      step.new_title = state.picture + " findRegion ";
      state.mode = kRegionFinding;
      break;
    case kCmdCloseRegion:
      state.region.clear();
      step.new_title = state.picture + " File";
      if (state.mode == kRegionDefining)
        step.calls.push_back({"closeRegion", {}, "closeRegion return NIL"});
      state.mode = kRegionNone;
      break;
    default:
      break;
  }
  return step;
}

RegionStep region_click(const RegionState& state, std::string_view title, long x, long y) {
  RegionStep step;
  if (state.mode != kRegionDefining || state.picture.empty()) return step;
  if (split_title(title).receiver != state.picture) return step;
  step.calls.push_back(
      {"setCoordinate", {state.region, click_argument(x, y)}, "setCoordinate return NIL"});
  return step;
}

RegionStep region_double_click(RegionState& state, std::string_view title, long x, long y) {
  RegionStep step;
  std::string picture = split_title(title).receiver;
  if (picture != state.picture) {
    state.region = file_name_part(title);
    step.calls.push_back({"findRegion", {picture, state.region}, "findRegion return NIL"});
  }
  step.calls.push_back({"getRegion", {state.region, click_argument(x, y)}, "getRegion return NIL"});
  return step;
}

DivirizavCall callback_call() {
  return {"gev:", {"callback"}, "No callback in Divirizav or NIL!", kPrimGev, kVariantGev};
}

std::optional<std::vector<DivirizavCall>> word_callback_calls(std::string_view title,
                                                              std::string_view selection) {
  if (selection.size() > kMaxCallbackSelection) return std::nullopt;
  std::string shell(title.substr(0, title.find(' ')));
  return std::vector<DivirizavCall>{
      {"pv:", {"shell", shell}, "QUARN returned NIL on pv: shell", kPrimPv, kVariantPv},
      {"pv:", {"word", std::string(selection)}, "QUARN returned NIL on pv: word", kPrimPv, kVariantPv},
      callback_call()};
}

TextRange word_at_caret(std::string_view text, int caret, int max_bytes) {
  int size = static_cast<int>(text.size());
  int start = std::clamp(caret, 0, size);
  int end = start;
  while (end < size && end - start < max_bytes) {
    char c = text[static_cast<std::size_t>(end)];
    if (c == '\n' || c == '\r' || c == ' ' || c == ')' || c == ']') break;
    ++end;
  }
  return {start, end};
}

DivirizavCall coordinate_call(long x, long y) {
  return {"StrToValue",
          {"coordinate", "\"(" + std::to_string(x) + " " + std::to_string(y) + ")\""},
          "QUARN returned NIL on pv: coordinate"};
}

}  // namespace quarn::showwin
