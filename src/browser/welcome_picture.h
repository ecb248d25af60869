// The picture of the welcome screen: drawn by the program itself (the word QUARN in block
// letters over a blue gradient, with a frame of the four column colours), so that no picture
// file has to be found at start-up.
#pragma once

#include "platform/platform.h"

namespace quarn {

inline constexpr int kWelcomeWidth = 400;
inline constexpr int kWelcomeHeight = 160;

platform::Image welcome_picture();

}  // namespace quarn
