// The on-camera display's text frames: 96 x 64 pixels of white Hershey text,
// 5-6-5 colour words stored most significant byte first (12,288 bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace ccd {

constexpr int OLED_WIDTH = 96, OLED_HEIGHT = 64;
constexpr size_t OLED_FRAME_BYTES = size_t(OLED_WIDTH) * OLED_HEIGHT * 2;

enum class OledLayout { OneLine, TwoLines, FourLines };

// Renders the lines (null ones drawn empty) into `frame`; false when the
// image library fails. The frame also goes to the render hook, if set.
bool RenderOledFrame(OledLayout layout, const char* const* lines, uint8_t* frame);

// Test seam: sees every rendered frame (null: none).
void SetOledRenderHook(std::function<void(const uint8_t* frame, size_t bytes)> hook);

}  // namespace ccd
