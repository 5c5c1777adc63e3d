// Decoding of encoded pictures through the image-codec module, which is
// loaded at the first call: beside the library (or the program holding its
// objects), else by the system's library search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ccd {

// 0 on success; -1 when the bytes are not a width x height 8-bit grey
// picture; -2 when the decoder failed and -3 when the module is missing,
// with the reason in `why`.
int DecodeGrey(const uint8_t* bytes, size_t length, int width, int height, uint8_t* out, std::string* why);

}  // namespace ccd
