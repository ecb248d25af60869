// Built in when the desktop toolkit is present: the display probe, and the loading of the
// desktop module (desktop/desktop_plugin.h) the first time a desktop backend is asked for.
#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/desktop/desktop_driver.h"
#include "platform/desktop/desktop_plugin.h"
#include "platform/frontend.h"

// Defined only where the backend's object file is linked into the program itself (invariant 4
// of desktop_plugin.h); null everywhere else.
extern "C" const quarn::platform::DesktopPluginTable* quarn_desktop_plugin() __attribute__((weak));

namespace quarn::platform {

namespace {

using XOpenDisplayFn = void* (*)(const char*);
using XCloseDisplayFn = int (*)(void*);

bool X11DisplayAnswers(std::string& why) {
  void* lib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    why = "the X library is not installed";
    return false;
  }
  auto open = reinterpret_cast<XOpenDisplayFn>(::dlsym(lib, "XOpenDisplay"));
  auto close = reinterpret_cast<XCloseDisplayFn>(::dlsym(lib, "XCloseDisplay"));
  bool ok = false;
  if (open != nullptr && close != nullptr) {
    if (void* d = open(nullptr)) {
      close(d);
      ok = true;
    }
  }
  // The library stays loaded: the toolkit loads it again anyway.
  if (!ok) why = "the display " + std::string(std::getenv("DISPLAY")) + " does not answer";
  return ok;
}

bool WaylandSocketExists() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (name == nullptr || *name == '\0') return false;
  std::string path = name[0] == '/' ? std::string(name) : std::string(dir != nullptr ? dir : "") + "/" + name;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The module beside the running program (a build tree), else in the library folder of the
// installation the program runs from (an installation moved elsewhere as a whole), else in the
// folder it was installed to; empty when none holds it.
std::string PluginPath() {
  char exe[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    std::string dir(exe, static_cast<std::size_t>(n));
    std::size_t slash = dir.rfind('/');
    if (slash != std::string::npos) {
      dir.resize(slash + 1);
      std::string beside = dir + kDesktopPluginFile;
      if (IsFile(beside)) return beside;
      std::string relative = dir + "../" + QUARN_PLUGIN_LIBDIR + "/quarn/" + kDesktopPluginFile;
      if (IsFile(relative)) return relative;
    }
  }
  std::string installed = std::string(QUARN_PLUGIN_DIR) + "/" + kDesktopPluginFile;
  return IsFile(installed) ? installed : std::string();
}

// The module's table, loading the module on the first call; null with `why` when it cannot
// be had. The answer is kept: a module that failed to load is not tried again.
const DesktopPluginTable* PluginTable(std::string& why) {
  static const DesktopPluginTable* table = nullptr;
  static std::string failure;
  static bool tried = false;
  if (!tried) {
    tried = true;
    if (quarn_desktop_plugin != nullptr) {
      table = quarn_desktop_plugin();
    } else if (std::string path = PluginPath(); path.empty()) {
      failure = std::string("the desktop module ") + kDesktopPluginFile + " is not installed";
    } else if (void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); module == nullptr) {
      const char* err = ::dlerror();
      failure = "the desktop module could not be loaded: " + std::string(err != nullptr ? err : path);
    } else if (auto entry = reinterpret_cast<const DesktopPluginTable* (*)()>(
                   ::dlsym(module, kDesktopPluginSymbol));
               entry == nullptr) {
      failure = "the desktop module " + path + " has no entry";
    } else {
      table = entry();
    }
    if (table != nullptr && table->version != kDesktopPluginVersion) {
      table = nullptr;
      failure = "the desktop module is from another build";
    }
  }
  if (table == nullptr) why = failure;
  return table;
}

}  // namespace

// Only looked for, not loaded: the module is loaded once a display has answered.
bool DesktopBackendBuilt() { return quarn_desktop_plugin != nullptr || !PluginPath().empty(); }

bool DisplayReachable(std::string& why) {
  const char* display = std::getenv("DISPLAY");
  if (display != nullptr && *display != '\0') return X11DisplayAnswers(why);
  if (WaylandSocketExists()) return true;
  why = "no display";
  return false;
}

std::unique_ptr<Backend> MakeDesktopBackend(std::string& why) {
  if (!DisplayReachable(why)) return nullptr;
  const DesktopPluginTable* table = PluginTable(why);
  return table != nullptr ? table->start_backend(why) : nullptr;
}

std::unique_ptr<UiDriver> MakeDesktopDriver(Backend& desktop) {
  std::string why;
  const DesktopPluginTable* table = PluginTable(why);
  return table != nullptr ? table->attach_driver(desktop) : nullptr;
}

}  // namespace quarn::platform
