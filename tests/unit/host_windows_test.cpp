// The host layer's window side on the headless backend: placement of real windows through the
// one cascade, and the output-file dialog of the Browser.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/output.h"
#include "host/output_dialog.h"
#include "host/placement.h"
#include "host/window_placement.h"
#include "platform/headless/headless.h"

namespace quarn {
namespace {

using platform::Rect;

// Runs the window side of the host layer on a headless backend, so positions, stacking and dialog
// specs can be compared exactly without a screen. The cascade position and the current output
// outlive a single test. Set-up therefore resets the cascade, and tear-down sends output back to
// the console before the backend is uninstalled. One test calls the placement function in a fixed
// order, because each expected rectangle depends on the calls before it. The other queues the
// answer to a file dialog first and then lets the dialog run.
class HostWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InstallBackend(&backend_);
    window_cascade() = {};
  }
  void TearDown() override {
    output_to_console();
    platform::InstallBackend(nullptr);
  }
  platform::WindowHandle Window(Rect r, platform::WindowHandle owner = 0) {
    platform::WindowSpec desc;
    desc.text = "w";
    desc.rect = r;
    desc.parent = owner;
    return platform::CreateWindow(desc);
  }
  platform::HeadlessBackend backend_;
};

TEST_F(HostWindowsTest, PlacementMovesTheWindowKeepsItsSizeAndSharesTheCascade) {
  platform::WindowHandle editor = Window({5, 5, 200, 100});
  platform::WindowHandle other = Window({0, 0, 50, 50});
  place_window(0, editor, 0, kPlaceCascade);
  EXPECT_EQ(platform::GetWindowRect(editor), (Rect{30, 35, 200, 100}));
  EXPECT_EQ(backend_.ZOrder().front(), editor) << "the cascade puts it at the bottom";
  place_window(0, other, 200, kPlaceRight);  // advances the cascade too
  EXPECT_EQ(platform::GetWindowRect(other), (Rect{500, 230, 50, 50}));
  place_window(0, editor, 0, kPlaceCascade);
  // Third step of the cascade, at 3 * 30 and 3 * 35: the kPlaceRight call in between used up the
  // step at (60, 70).
  EXPECT_EQ(platform::GetWindowRect(editor), (Rect{90, 105, 200, 100}));
  // Centred on the parent's client area, then moved down by the offset.
  platform::WindowHandle browser = Window({500, 30, 500, 200});
  platform::WindowHandle settings = Window({0, 0, 100, 80}, browser);
  place_window(browser, settings, 1, kPlaceCentred);
  // x = 500 + (500 - 100) / 2 = 700; y = 30 + (200 - 80) / 2 + 1 = 91.
  EXPECT_EQ(platform::GetWindowRect(settings), (Rect{700, 91, 100, 80}));
  place_window(0, settings, 100, 0x10000 | kPlaceCentred);  // only the low 16 bits count
  // With no parent given, the area is the backend's 1280 by 1024 screen, although the window has
  // an owner: (1280 - 100) / 2 = 590 and (1024 - 80) / 2 + 100 = 572.
  EXPECT_EQ(platform::GetWindowRect(settings), (Rect{590, 572, 100, 80}));
}

TEST_F(HostWindowsTest, TheOutputDialogChoosesAFileAndCancelGoesBackToTheConsole) {
  auto dir = std::filesystem::temp_directory_path() / "quarn_output_dialog_test";
  std::filesystem::create_directories(dir);
  std::string path = (dir / "log.txt").string();
  std::ofstream(path).put('x');
  // The dialog takes its answer from this queue while it runs, so the answer has to be there
  // before the call.
  backend_.QueueFileAnswer(path);
  choose_output_file_from_dialog(0);
  EXPECT_EQ(current_output_path(), path);
  EXPECT_NE(current_output_file(), nullptr);
  EXPECT_EQ(output_title(), "Msg Input to QUARN.  Output:[" + path + "]");
  // Fatal on a mismatch, because the next line indexes the first entry.
  ASSERT_EQ(backend_.FileDialogLog().size(), 1u);
  const platform::FileDialogSpec& shown = backend_.FileDialogLog()[0].dialog;
  EXPECT_EQ(shown.title, "Specify Output File-Name");
  EXPECT_EQ(shown.filters, "Log Files (*.TXT)|*.txt|Log Files (*.qrn)|*.qrn|All Files (*.*)|*.*|");
  EXPECT_EQ(shown.default_extension, "TXT");
  backend_.QueueFileAnswer(std::nullopt);  // cancelled
  choose_output_file_from_dialog(0);
  EXPECT_EQ(current_output_file(), nullptr);
  EXPECT_EQ(output_title(), "Msg Input to QUARN.  Output:[Console]");
  // Removed only after the cancel has switched output away from log.txt.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quarn
