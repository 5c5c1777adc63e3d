// The image codecs, a module of their own that the library loads on first
// use: the codec library brings in over a hundred shared libraries, which
// every program linking the library (and every test process) would
// otherwise load at start, though only the encoded-image camera decodes.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Decodes an encoded picture (PNG, JPEG, TIFF, ...) into `out` as 8-bit grey
// rows of `width` bytes. 0 on success; -1 when the bytes do not decode to a
// width x height grey picture; -2 when the decoder failed, with its message
// (cut to `messageLength`, terminated) in `message`.
int ZorvexDecodeGrey(const uint8_t* bytes, size_t length, int width, int height, uint8_t* out, char* message,
                     size_t messageLength);
}

// The module's file and its entry, as the library looks them up.
constexpr const char* ZORVEX_CODECS_MODULE = "libzorvex_codecs.so";
constexpr const char* ZORVEX_DECODE_GREY = "ZorvexDecodeGrey";
using ZorvexDecodeGreyFn = decltype(&ZorvexDecodeGrey);
