// The defect-column record the streamed CCD cameras keep in their memory:
// the tag "#DFC", a count byte, then 7-byte entries [column BE16, start row
// BE16, width 1|2, end row BE16] (the end row is the first good one).
#pragma once

#include <cstddef>
#include <cstdint>

namespace ccd {

constexpr size_t DEFECT_COLUMNS_MAX = 32;
constexpr size_t DEFECT_ENTRY_BYTES = 7;

struct DefectColumnList {
    uint8_t count = 0;
    uint16_t Column[DEFECT_COLUMNS_MAX] = {};
    uint16_t StartRow[DEFECT_COLUMNS_MAX] = {};
    uint8_t Width[DEFECT_COLUMNS_MAX] = {};
    uint16_t EndRow[DEFECT_COLUMNS_MAX] = {};
};

// The list from `size` bytes of camera memory: the last tag wins; its count
// is bounded by 32 and by the whole entries the bytes hold. Entries that
// cannot be repaired in a `width` x `height` image (a neighbour column
// outside it, no rows, rows past its end, a width other than 1 or 2) are
// dropped with a log line.
DefectColumnList ParseDefectColumns(const uint8_t* memory, size_t size, uint32_t width, uint32_t height);

}  // namespace ccd
