// The program entry: the command line, the console, start-up, and the read-eval loop on the
// terminal (the windowed Browser takes over this loop where a display exists).
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <cstdlib>

#include "core/driver.h"
#include "core/interp.h"
#include "core/reader.h"
#include "host/input_box_window.h"
#include "host/notice_dialogs.h"
#include "host/output.h"
#include "host/settings_dialog.h"
#include "host/window_session.h"
#include "odb/db/database.h"
#include "odb/db/odb_catalogue.h"
#include "platform/desktop/desktop_driver.h"
#include "platform/frontend.h"
#include "platform/headless/headless.h"
#include "platform/headless/ui_script.h"
#include "odb/tools/odb_check.h"
#include "odb/tools/odb_dump.h"
#include "showwin/show_windows.h"

namespace {

constexpr std::size_t kMaxStartFile = 99;

void print_usage(std::FILE* out) {
  std::fprintf(out,
               "Usage: quarn [-B | --console | --ui SCRIPT | --ui-desktop SCRIPT] [DATABASE.qrn]\n"
               "  -B             batch mode: run the start-up file ($HOME/.tavi) or, without one,\n"
               "                 standard input, then exit\n"
               "  --console      stay on the terminal console even where a display exists\n"
               "  --ui SCRIPT    run the windows without a display, driven by the event script\n"
               "                 SCRIPT (see README.md, \"Driving windows from a file\")\n"
               "  --ui-desktop SCRIPT  the same on the display, with snapshots\n"
               "  DATABASE.qrn   the database file to start with\n"
               "  --check DIR    check every table of the database in DIR; exit 1 on findings\n"
               "  --repair DIR   copy DIR aside, then fix what can be fixed without guessing\n"
               "  --dump DIR     write the database in DIR as QUARN source that init: rebuilds\n"
               "  --help         show this help and exit\n"
               "  --version      show the version and exit\n"
               "Environment: HOME (start-up file), ERROR (directory of ERROR.msg),\n"
               "QUARNODB (directory of the database catalogue ODB.qrn).\n");
}

// A start file may come with its shell quotes still on (as a single quoted argument).
std::string start_file_from(const char* arg) {
  std::string name(arg);
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
    name = name.substr(1, name.size() - 2);
  if (name.size() > kMaxStartFile) name.resize(kMaxStartFile);
  return name;
}

// The terminal console: the read-eval loop on standard input, as in every run without windows.
int run_console(const std::string& start_file, const std::string& start_dir) {
  if (::isatty(STDIN_FILENO)) quarn::use_line_editor(true);
  int rc = quarn::init_interpreter(start_file);
  if (rc == 1 || quarn::g.batch) {
    if (rc != 1) quarn::update_before_exit();
    return 0;
  }
  // A database named on the command line is opened for the console, as the Browser opens it
  // where windows exist; a database that cannot be opened is reported and the console starts
  // without one. A relative name means the start directory, wherever the start-up file went.
  if (!start_file.empty()) quarn::database_load(start_file, "TAVI", start_dir);
  quarn::set_file_source(stdin);
  quarn::read_char();
  quarn::read_eval_loop();
  quarn::console_close();
  return 0;
}

// The windows on an installed backend: start-up file, then the window program (or, in a
// headless session without one, the event loop alone, driven by the script). The window program
// gets the database named on the command line as an absolute path (relative names mean the
// start directory, wherever the start-up file went).
int run_windows(const std::string& start_file, const std::string& start_dir) {
  quarn::showwin::enable_show_windows();
  int rc = quarn::init_interpreter(start_file);
  if (rc == 1) return 0;
  int start_mode = rc == quarn::kInitDatabaseNamed ? 2 : 0;
  std::string database = start_file.empty() ? start_file : quarn::absolute_path(start_file, start_dir);
  if (quarn::WindowProgram program = quarn::window_program())
    program(start_mode, database);
  else
    quarn::platform::RunEventLoop();
  std::fflush(stdout);
  return 0;
}

// A snapshot name names a file in the snapshot folder: letters, digits, "-" and "_" only.
bool valid_snapshot_name(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
  return true;
}

// Takes a screenshot of the whole display into $QUARN_SNAPSHOTS/NAME.png (default: the start
// directory) with ImageMagick's import, run without a shell.
bool take_snapshot(const std::string& name, const std::string& start_dir, std::string& err) {
  const char* dir = std::getenv("QUARN_SNAPSHOTS");
  std::string path = (dir != nullptr && *dir != '\0' ? std::string(dir) : start_dir) + "/" + name + ".png";
  std::fflush(stdout);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execlp("import", "import", "-window", "root", path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    err = "the snapshot " + name + " could not be taken (is ImageMagick installed?)";
    return false;
  }
  return true;
}

// A session driven by an event script, headless or on the desktop. The script is read first,
// so that a missing file stops the run before anything starts; its first fault ends the
// process with status 2.
int run_scripted(bool on_desktop, const std::string& script_path, const std::string& start_file,
                 const std::string& start_dir) {
  std::vector<std::string> lines;
  std::string error;
  if (!quarn::platform::UiScript::Load(script_path, lines, error)) {
    std::fprintf(stderr, "quarn: %s\n", error.c_str());
    return 2;
  }
  static quarn::platform::HeadlessBackend headless;
  quarn::platform::UiDriver* driver = &headless;
  if (on_desktop) {
    std::string why;
    std::unique_ptr<quarn::platform::Backend> made = quarn::platform::MakeDesktopBackend(why);
    std::unique_ptr<quarn::platform::UiDriver> made_driver;
    if (made != nullptr) made_driver = quarn::platform::MakeDesktopDriver(*made);
    if (made_driver == nullptr) {
      std::fprintf(stderr, "quarn: --ui-desktop needs a display: %s\n",
                   why.empty() ? "the desktop backend is not built" : why.c_str());
      return 2;
    }
    // The toolkit's libraries came with the desktop module, loaded just now: their static
    // objects die at exit before anything made earlier. The backend, which ends the toolkit,
    // is kept in statics made after the loading, so that it dies first (a session may end in
    // std::exit, from the Browser's close).
    static std::unique_ptr<quarn::platform::Backend> desktop = std::move(made);
    static std::unique_ptr<quarn::platform::UiDriver> desktop_driver = std::move(made_driver);
    quarn::platform::InstallBackend(desktop.get());
    driver = desktop_driver.get();
  } else {
    quarn::platform::InstallBackend(&headless);
  }
  static quarn::platform::UiScript script(*driver, script_path, std::move(lines));
  script.SetFaultHandler([](const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(2);
  });
  script.AddVerb("eval", [](const std::vector<std::string>& words, std::string& err) {
    if (words.size() != 1) {
      err = "usage: eval \"EXPRESSION\"";
      return false;
    }
    quarn::eval_one_shot(words[0]);
    std::fflush(stdout);
    return true;
  });
  // The host's windows that the Browser's commands open, reachable from a session too (owned
  // by the Browser when one is up, else by nothing).
  script.AddVerb("open", [](const std::vector<std::string>& words, std::string& err) {
    quarn::platform::WindowHandle owner = quarn::browser_link().window
                                              ? quarn::browser_link().window()
                                              : quarn::platform::kNoHandle;
    if (words.size() == 1 && words[0] == "msg-input") {
      quarn::open_message_input_box(owner);
    } else if (words.size() == 1 && words[0] == "settings") {
      quarn::run_settings_dialog(owner);
    } else {
      err = "usage: open msg-input | open settings";
      return false;
    }
    std::fflush(stdout);
    return true;
  });
  // Headless, a snapshot is only checked; on the desktop it lets the windows paint first.
  script.AddVerb("snapshot", [on_desktop, start_dir, driver](const std::vector<std::string>& words,
                                                             std::string& err) {
    if (words.size() != 1 || !valid_snapshot_name(words[0])) {
      err = "usage: snapshot NAME (letters, digits, - and _)";
      return false;
    }
    if (!on_desktop) return true;
    driver->AdvanceTime(400);
    return take_snapshot(words[0], start_dir, err);
  });
  script.Attach();
  quarn::console_open();
  run_windows(start_file, start_dir);
  if (!script.Finish()) return 2;  // the fault handler has exited already
  quarn::console_close();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  quarn::set_stack_base();
  std::string start_file;
  quarn::platform::FrontEndRequest request;
  bool ui_on_desktop = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      print_usage(stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("quarn %s\n", QUARN_VERSION);
      return 0;
    }
    if (std::strcmp(argv[i], "--check") == 0 || std::strcmp(argv[i], "--repair") == 0) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "quarn: %s needs a database directory\n", argv[i]);
        return 2;
      }
      return quarn::run_check_command(argv[i + 1], std::strcmp(argv[i], "--repair") == 0);
    }
    if (std::strcmp(argv[i], "--dump") == 0) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "quarn: --dump needs a database directory\n");
        return 2;
      }
      quarn::anchor_directory_settings();
      return quarn::run_dump_command(argv[i + 1]);
    }
    if (std::strncmp(argv[i], "-B", 2) == 0 && i == 1) {
      quarn::g.batch = true;
      request.batch = true;
    } else if (std::strcmp(argv[i], "--console") == 0) {
      request.console = true;
    } else if (std::strcmp(argv[i], "--ui") == 0 || std::strcmp(argv[i], "--ui-desktop") == 0) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "quarn: %s needs the file of an event script\n", argv[i]);
        return 2;
      }
      ui_on_desktop = std::strcmp(argv[i], "--ui-desktop") == 0;
      request.ui_script = argv[++i];
    } else if (argv[i][0] == '-') {
      std::fprintf(stderr, "quarn: unknown option '%s'\n", argv[i]);
      print_usage(stderr);
      return 2;
    } else if (start_file.empty() && !request.batch) {
      start_file = start_file_from(argv[i]);
    }
  }
  if (request.batch && !request.ui_script.empty()) {
    std::fprintf(stderr, "quarn: -B and --ui exclude each other\n");
    return 2;
  }
  // The working directory follows the open database from here on: what names the start
  // directory's files is made absolute first.
  quarn::anchor_directory_settings();
  const std::string start_dir = quarn::absolute_path(".");
  quarn::register_window_programs();
  request.windows_built = quarn::window_program() != nullptr;
  quarn::platform::FrontEndChoice choice = quarn::platform::ChooseFrontEnd(request);
  if (choice.front_end == quarn::platform::FrontEnd::kHeadless)
    return run_scripted(ui_on_desktop, request.ui_script, start_file, start_dir);
  std::unique_ptr<quarn::platform::Backend> desktop;
  if (choice.front_end == quarn::platform::FrontEnd::kDesktop) {
    std::string why;
    desktop = quarn::platform::MakeDesktopBackend(why);
    if (desktop == nullptr) std::fprintf(stderr, "quarn: %s; staying on the console\n", why.c_str());
  } else if (!choice.note.empty() && std::getenv("DISPLAY") != nullptr) {
    std::fprintf(stderr, "quarn: %s; staying on the console\n", choice.note.c_str());
  }
  if (!quarn::g.batch) quarn::console_open();
  if (desktop == nullptr) return run_console(start_file, start_dir);
  quarn::platform::InstallBackend(desktop.get());
  int rc = run_windows(start_file, start_dir);
  quarn::console_close();
  quarn::platform::InstallBackend(nullptr);
  return rc;
}
