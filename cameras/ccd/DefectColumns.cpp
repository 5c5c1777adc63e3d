#include "cameras/ccd/DefectColumns.h"

#include <algorithm>
#include <cstring>

#include "core/Log.h"

namespace ccd {
namespace {

constexpr uint8_t TAG[4] = {0x23, 0x44, 0x46, 0x43};

uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

bool repairable(uint16_t column, uint16_t startRow, uint8_t width, uint16_t endRow, uint32_t w, uint32_t h) {
    if (width != 1 && width != 2) return false;
    if (column < 1 || uint32_t(column) + width >= w) return false;
    return startRow < endRow && endRow <= h;
}

}  // namespace

DefectColumnList ParseDefectColumns(const uint8_t* memory, size_t size, uint32_t width, uint32_t height) {
    DefectColumnList list;
    if (memory == nullptr || size < sizeof TAG + 1) return list;
    size_t tag = size;
    for (size_t at = 0; at + sizeof TAG + 1 <= size; ++at) {
        if (std::memcmp(memory + at, TAG, sizeof TAG) == 0) tag = at;
    }
    if (tag == size) return list;
    const uint8_t* entries = memory + tag + sizeof TAG + 1;
    const size_t room = (size - tag - sizeof TAG - 1) / DEFECT_ENTRY_BYTES;
    const size_t count = std::min<size_t>({memory[tag + sizeof TAG], DEFECT_COLUMNS_MAX, room});
    if (count < memory[tag + sizeof TAG]) {
        ZLOG("ZORVEX|ZRVABASE|ReadDefectColumnList|count %d cut to %d", memory[tag + sizeof TAG],
             static_cast<int>(count));
    }
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = entries + i * DEFECT_ENTRY_BYTES;
        const uint16_t column = be16(e), startRow = be16(e + 2), endRow = be16(e + 5);
        const uint8_t kind = e[4];
        if (!repairable(column, startRow, kind, endRow, width, height)) {
            ZLOG("ZORVEX|ZRVABASE|ReadDefectColumnList|entry %d dropped: column %d rows %d..%d width %d",
                 static_cast<int>(i), column, startRow, endRow, kind);
            continue;
        }
        const uint8_t n = list.count++;
        list.Column[n] = column;
        list.StartRow[n] = startRow;
        list.Width[n] = kind;
        list.EndRow[n] = endRow;
    }
    return list;
}

}  // namespace ccd
