// The program entry: the command line, the console, start-up, and the read-eval loop on the
// terminal (the windowed Browser takes over this loop where a display exists).
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/driver.h"
#include "core/interp.h"
#include "core/reader.h"
#include "host/output.h"
#include "odb/db/database.h"
#include "odb/db/odb_catalogue.h"
#include "odb/tools/odb_check.h"

namespace {

constexpr std::size_t kMaxStartFile = 99;

void print_usage(std::FILE* out) {
  std::fprintf(out,
               "Usage: quarn [-B] [DATABASE.qrn]\n"
               "  -B             batch mode: run the start-up file ($HOME/.tavi) or, without one,\n"
               "                 standard input, then exit\n"
               "  DATABASE.qrn   the database file to start with\n"
               "  --check DIR    check every table of the database in DIR; exit 1 on findings\n"
               "  --repair DIR   copy DIR aside, then fix what can be fixed without guessing\n"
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

}  // namespace

int main(int argc, char** argv) {
  quarn::set_stack_base();
  std::string start_file;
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
    if (std::strncmp(argv[i], "-B", 2) == 0 && i == 1) {
      quarn::g.batch = true;
    } else if (argv[i][0] == '-') {
      std::fprintf(stderr, "quarn: unknown option '%s'\n", argv[i]);
      print_usage(stderr);
      return 2;
    } else if (i == 1) {
      start_file = start_file_from(argv[i]);
    }
  }
  // The working directory follows the open database from here on: what names the start
  // directory's files is made absolute first.
  quarn::anchor_directory_settings();
  const std::string start_dir = quarn::absolute_path(".");
  if (!quarn::g.batch) {
    quarn::console_open();
    if (::isatty(STDIN_FILENO)) quarn::use_line_editor(true);
  }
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
