// The construction values the large cooled classes share the form of: what
// each constructor sets after the base constructors, as one table row.
#pragma once

#include <array>
#include <cstdint>

class ZRVBASE;

namespace cooled {

constexpr double MICRONS_PER_MM = 1000;
// The overscan columns at bin 1 of the classes whose overscan the window follows.
constexpr uint32_t OVERSCAN_WIDTH = 10;

struct CooledShape {
    const char* log;  // the constructor's log line (null: none)
    uint8_t bulkIn;
    uint32_t intinlen;  // 0: the transport's default
    double camtime, gain, offset;
    double whiteBalance;  // < 0: the base value
    uint32_t bits;
    uint32_t width, height;
    bool setCamSize;  // camx x camy := width x height (else the base values)
    double pixel, chipw, chiph;
    uint32_t usbtraffic;
    uint8_t streammode;
    int32_t bayer;  // < 0: the base value
    bool setAreas;
    std::array<uint32_t, 4> effective, overscan;
    uint16_t camddr;
    uint32_t outputWidth;  // chipoutputsizex preset (0: none)
};

// The shared values (one channel, speed 0, one dropped live frame after a
// change, quit flag set, manual cooler) and the row's.
void Construct(ZRVBASE& camera, const CooledShape& shape);

}  // namespace cooled
