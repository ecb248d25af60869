#include "showwin/regions.h"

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

}  // namespace quarn::showwin
