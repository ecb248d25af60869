#include "host/output.h"

namespace quarn {
namespace {

std::FILE* output_file = nullptr;
std::string output_path;

void close_output_file() {
  if (output_file != nullptr && output_file != stdout) std::fclose(output_file);
  output_file = nullptr;
}

}  // namespace

std::FILE* current_output_file() { return output_file; }
const std::string& current_output_path() { return output_path; }

bool choose_output_file(const std::string& path) {
  close_output_file();
  output_path.clear();
  if (path.empty()) return true;
  std::FILE* f = path.size() <= kMaxOutputPath ? std::fopen(path.c_str(), "a") : nullptr;
  if (f == nullptr) {
    std::printf("Open error %s\n", path.c_str());
    return false;
  }
  output_file = f;
  output_path = path;
  return true;
}

void output_to_console() {
  output_path.clear();
  close_output_file();
}

}  // namespace quarn
