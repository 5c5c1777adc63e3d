// The image-processing unit: the brightness/contrast/gamma lookup table of a
// camera and the in-place 16-to-8-bit reduction.
#pragma once

#include <cstdint>

class ZRVBASE;

void BuildContrastBrightnessGammaLUT(ZRVBASE* camera, uint32_t bits, double brightness, double contrast,
                                     double gamma);
void ImgProcess_Contrast_Brightness_Gamma(ZRVBASE* camera, uint8_t* data, uint32_t width, uint32_t height,
                                          uint32_t bits);
void ImgProcess_RAW16_TO_RAW8(ZRVBASE* camera, uint8_t* data, uint32_t width, uint32_t height);

// The same on a bare table of IMAGE_LUT_SIZE entries (what the camera forms use).
void BuildLUT(uint32_t* table, uint32_t bits, double brightness, double contrast, double gamma);
void ApplyLUT(const uint32_t* table, uint8_t* data, uint32_t width, uint32_t height, uint32_t bits);
void Raw16ToRaw8(uint8_t* data, uint32_t width, uint32_t height);
