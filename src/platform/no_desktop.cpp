// Built in when the desktop toolkit is absent: the program then always stays on the console.
#include "platform/desktop/desktop_driver.h"
#include "platform/frontend.h"

#ifndef QUARN_HAVE_DESKTOP
namespace quarn::platform {

bool DesktopBackendBuilt() { return false; }
bool DisplayReachable(std::string& why) {
  why = "built without the desktop toolkit";
  return false;
}
std::unique_ptr<Backend> MakeDesktopBackend(std::string& why) {
  why = "built without the desktop toolkit";
  return nullptr;
}
std::unique_ptr<UiDriver> MakeDesktopDriver(Backend&) { return nullptr; }

}  // namespace quarn::platform
#endif
