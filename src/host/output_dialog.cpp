/*
 * Connects the Browser's output commands to the state in output.h; a cancelled dialog yields no
 * path, which value_or turns into the empty string that choose_output_file takes as the console.
 */
#include "host/output_dialog.h"

#include "host/output.h"

namespace quarn {

void choose_output_file_from_dialog(platform::WindowHandle owner) {
  platform::FileDialogSpec dialog;
  dialog.owner = owner;
  dialog.title = kOutputDialogTitle;
  dialog.filters = kOutputDialogFilters;
  dialog.default_extension = "TXT";
  dialog.must_exist = true;
  std::optional<std::string> path = platform::ShowFileOpenDialog(dialog);
  choose_output_file(path.value_or(std::string()));
}

void output_back_to_console() { output_to_console(); }

}  // namespace quarn
