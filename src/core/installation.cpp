/*
 * Rewrites file names under a fixed root into paths in the data directory. The root is matched
 * first, then the remainder gets forward slashes, is checked for parent steps and is joined to the
 * directory. Nothing is cached: each mapped name looks the directory up again.
 */
#include "core/installation.h"

#include <cctype>
#include <cstdlib>

#include "core/catalogue.h"

namespace quarn {

namespace {

constexpr std::string_view kInstallationRoot = "c:\\quarn\\";

bool same_letter_or_slash(char a, char b) {
  if ((a == '\\' || a == '/') && (b == '\\' || b == '/')) return true;
  // The casts matter because tolower is undefined for negative char values other than EOF.
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

bool starts_with_root(std::string_view name) {
  // The bare root fails too, so the remainder is never empty.
  if (name.size() <= kInstallationRoot.size()) return false;
  for (std::size_t i = 0; i < kInstallationRoot.size(); ++i)
    if (!same_letter_or_slash(name[i], kInstallationRoot[i])) return false;
  return true;
}

bool has_parent_step(std::string_view rest) {
  std::size_t start = 0;
  // With "a/..", start goes 0, then 2, so the last part is tested too.
  while (start <= rest.size()) {
    std::size_t end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    if (rest.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::string data_directory() {
  if (const char* dir = std::getenv("ERROR"); dir != nullptr && dir[0] != '\0') return dir;
  std::string install = catalogue_install_path();
  std::size_t slash = install.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : install.substr(0, slash);
}

std::string installed_file_path(std::string_view name) {
  if (!starts_with_root(name)) return std::string(name);
  std::string rest(name.substr(kInstallationRoot.size()));
  // Must precede the parent check, which splits at '/' only.
  for (char& c : rest)
    if (c == '\\') c = '/';
  if (has_parent_step(rest)) return std::string(name);
  return data_directory() + "/" + rest;
}

}  // namespace quarn
