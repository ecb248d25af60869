/*
 * Finds the catalogue file from the environment, reads its lines and appends new ones. Nothing is
 * kept in memory: the path is worked out afresh on each call, so with a relative QUARNODB a change
 * of working directory would lead to another file unless anchor_directory_settings has run before
 * it. An add creates the directory, normalises the entry and compares it with the lines read back
 * before it appends.
 */
#include "odb/db/odb_catalogue.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quarn {
namespace {

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string user_data_dir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/')
    return std::string(xdg) + "/quarn";
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
    return std::string(home) + "/.local/share/quarn";
  return {};
}

std::string odb_catalogue_dir() {
  if (const char* dir = std::getenv("QUARNODB"); dir != nullptr && dir[0] != '\0')
    return absolute_path(dir);
  return user_data_dir();
}

std::string odb_catalogue_path() {
  std::string dir = odb_catalogue_dir();
  return dir.empty() ? std::string() : dir + "/" + kCatalogueFileName;
}

// Works on the text alone: leading "./" is dropped but ".." stays, so with base "/db" the path
// "./a" gives "/db/a" and "../a" gives "/db/../a".
std::string absolute_path(const std::string& path, const std::string& base) {
  if (!path.empty() && path[0] == '/') return path;
  std::string out(base);
  if (path.empty() || path == ".") return out;
  std::string rest = path;
  while (rest.size() >= 2 && rest.compare(0, 2, "./") == 0) rest.erase(0, 2);
  if (out.empty() || out.back() != '/') out += '/';
  return out + rest;
}

std::string absolute_path(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return path;
  return absolute_path(path, cwd);
}

void anchor_directory_settings() {
  for (const char* name : {"HOME", "QUARNODB", "TMPDIR"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0' || value[0] == '/') continue;
    std::string anchored = absolute_path(value);
    ::setenv(name, anchored.c_str(), 1);
  }
}

bool make_directories(const std::string& path) {
  if (path.empty()) return false;
  // Tries each prefix in turn, for "/a/b" first "/a", then "/a/b". Results of mkdir are ignored
  // because it also fails for directories that exist; the final check decides.
  for (std::size_t i = 1; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0777);
  return is_directory(path);
}

std::vector<std::string> odb_catalogue_entries() {
  std::vector<std::string> out;
  std::string path = odb_catalogue_path();
  if (path.empty()) return out;
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return out;
  char line[4096];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    std::size_t n = std::strcspn(line, "\r\n");
    line[n] = '\0';
    if (n > 0) out.emplace_back(line);
  }
  std::fclose(f);
  return out;
}

bool odb_catalogue_add(const std::string& database_dir) {
  std::string dir = odb_catalogue_dir();
  if (dir.empty() || !make_directories(dir)) return false;
  // Trailing slashes are cut so that "/db/" and "/db" count as one entry; a lone "/" is kept.
  std::string entry = absolute_path(database_dir);
  while (entry.size() > 1 && entry.back() == '/') entry.pop_back();
  for (const std::string& e : odb_catalogue_entries())
    if (e == entry) return true;
  std::FILE* f = std::fopen(odb_catalogue_path().c_str(), "a");
  if (f == nullptr) return false;
  bool ok = std::fprintf(f, "%s\n", entry.c_str()) > 0;
  // Buffered text may be written only at fclose, so its failure also makes the add fail.
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

}  // namespace quarn
