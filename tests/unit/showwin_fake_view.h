// A recording StepView for the tests of the stepping display and the break hook.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "showwin/stepping.h"

namespace quarn::showwin {

// A view that keeps per control a text and its colours, and answers keys from a queue.
struct FakeView : StepView {
  std::map<ControlId, std::string> texts;
  std::map<std::string, ControlId> windows;  // title -> control
  std::vector<int> keys;
  std::vector<std::string> log;
  std::string printed;
  ControlId next_opened = 0;

  static std::string name(Colour c) {
    if (c == kBlack) return "black";
    if (c == kBreakBlue) return "blue";
    if (c == kStepRed) return "red";
    return "?";
  }
  void bring_forward(ControlId c) override { log.push_back("forward " + std::to_string(c)); }
  void colour_text(ControlId c, Colour col) override {
    log.push_back("all " + name(col) + " " + std::to_string(c));
  }
  void colour_range(ControlId c, TextRange r, Colour col) override {
    log.push_back(name(col) + " " + texts[c].substr(r.start, r.end - r.start));
  }
  std::string control_text(ControlId c) override { return texts[c]; }
  void hide_selection(ControlId) override { log.push_back("hide"); }
  int wait_for_key() override {
    if (keys.empty()) return 0;
    int k = keys.front();
    keys.erase(keys.begin());
    return k;
  }
  ControlId find_show_window(std::string_view title) override {
    auto it = windows.find(std::string(title));
    return it == windows.end() ? kNoControl : it->second;
  }
  ControlId open_method_window(std::string_view receiver, std::string_view method) override {
    log.push_back("show: " + std::string(receiver) + " met " + std::string(method));
    return next_opened;
  }
  void print(std::string_view text) override { printed += text; }
};

}  // namespace quarn::showwin
