// The undo object store and the journal's private temporary directory.
#include "odb/undo/undo_store.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "odb/format/object_file.h"
#include "odb/format/odb_file.h"

namespace quarn {
namespace {

std::string temp_dir;
bool temp_dir_tried = false;
pid_t temp_dir_owner = 0;
bool store_open = false;
int32_t store_eofbnr = 0;

// Runs at exit: the directory goes with everything in it. A child made by fork shares the
// variables but not the directory's ownership, so it leaves the directory alone.
void remove_temp_dir() {
  if (temp_dir.empty() || temp_dir_owner != ::getpid()) return;
  std::error_code ec;
  std::filesystem::remove_all(temp_dir, ec);
  temp_dir.clear();
}

std::string store_name() { return "OTMP" + std::to_string(::getpid()); }

DiskFileSystem store_fs() { return DiskFileSystem(undo_temp_dir()); }

}  // namespace

const std::string& undo_temp_dir() {
  if (!temp_dir.empty() || temp_dir_tried) return temp_dir;
  temp_dir_tried = true;
  // $TMPDIR first; /tmp when it is unset or unusable.
  const char* env = std::getenv("TMPDIR");
  for (std::string base : {std::string(env != nullptr ? env : ""), std::string("/tmp")}) {
    if (base.empty()) continue;
    std::string pattern = base + "/quarn-undo-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) continue;
    // Absolute, since the working directory follows the open database.
    std::error_code ec;
    std::filesystem::path made = std::filesystem::absolute(buf.data(), ec);
    temp_dir = ec ? std::string(buf.data()) : made.string();
    break;
  }
  if (temp_dir.empty()) return temp_dir;
  temp_dir_owner = ::getpid();
  std::atexit(remove_temp_dir);
  return temp_dir;
}

std::string undo_temp_path(const char* base) {
  const std::string& dir = undo_temp_dir();
  if (dir.empty()) return {};
  return dir + "/" + base + std::to_string(::getpid());
}

int save_copy(const sob& s, const std::vector<Father>& fathers, int32_t* first) {
  if (undo_temp_dir().empty()) {
    err_print(227);
    return 1;
  }
  DiskFileSystem fs = store_fs();
  std::string path = store_name();
  if (!store_open) {
    int32_t eof = 0;
    if (!fs.create_empty(path).ok()) {
      err_print(227);
      return 1;
    }
    if (!init_object_file(fs, path, false, &eof).ok()) {
      err_print(228);
      fs.remove_file(path);
      return 1;
    }
    store_open = true;
    store_eofbnr = eof;
  }
  std::vector<uint8_t> data = encode_stored_form(s, fathers);
  int32_t last = -1;
  if (!write_block_chain(fs, path, -1, -1, data, &store_eofbnr, first, &last).ok()) {
    err_print(229);
    return 1;
  }
  return 0;
}

int read_copy(int32_t first, std::vector<uint8_t>* data) {
  if (!store_open) return 1;
  DiskFileSystem fs = store_fs();
  int32_t last = -1;
  return read_block_chain(fs, store_name(), first, store_eofbnr, data, &last).ok() ? 0 : 1;
}

void close_undo_store() {
  if (!store_open) return;
  DiskFileSystem fs = store_fs();
  fs.remove_file(store_name());
  store_open = false;
  store_eofbnr = 0;
}

bool undo_store_exists() { return store_open; }

}  // namespace quarn
