/*
 * Picks a run's front end by checks in order of precedence: batch, script, console request, then
 * whether a desktop can start; an early return leaves the default console in place.
 */
#include "platform/frontend.h"

namespace quarn::platform {

FrontEndChoice ChooseFrontEnd(const FrontEndRequest& request) {
  FrontEndChoice choice;
  if (request.batch) return choice;
  if (!request.ui_script.empty()) {
    choice.front_end = FrontEnd::kHeadless;
    return choice;
  }
  if (request.console || !request.windows_built) return choice;
  if (!DesktopBackendBuilt()) {
    choice.note = "built without the desktop toolkit";
    return choice;
  }
  std::string why;
  if (!DisplayReachable(why)) {
    choice.note = why;
    return choice;
  }
  choice.front_end = FrontEnd::kDesktop;
  return choice;
}

}  // namespace quarn::platform
