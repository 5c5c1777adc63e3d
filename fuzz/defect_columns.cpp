// The defect-column record of a streamed CCD camera's memory, any bytes:
// the parser reads only the memory it is given (an exact-size copy) and
// keeps only entries whose repair stays inside the image, which the repair
// of each kept entry on an exact-size image then shows.
//
// Input: image width and height (u8 each, plus 1), then the memory bytes.
#include <cstdlib>
#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "cameras/ccd/DefectColumns.h"
#include "sdk/ZRVBASE.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const uint32_t width = in.u8() + 1u, height = in.u8() + 1u;
    size_t n = 0;
    const uint8_t* bytes = in.take(in.left(), &n);
    const std::vector<uint8_t> memory(bytes, bytes + n);
    const ccd::DefectColumnList list = ccd::ParseDefectColumns(memory.data(), memory.size(), width, height);
    if (list.count > ccd::DEFECT_COLUMNS_MAX) std::abort();
    std::vector<uint16_t> image(size_t(width) * height, 0x1234);
    for (uint8_t i = 0; i < list.count; ++i) {
        if (list.Column[i] < 1 || list.Column[i] + list.Width[i] >= width || list.EndRow[i] > height ||
            list.StartRow[i] >= list.EndRow[i]) {
            std::abort();
        }
        ZRVBASE::ZRVBadLineProc(reinterpret_cast<uint8_t*>(image.data()), width, height, 16, list.Column[i],
                                list.StartRow[i], list.Width[i], list.EndRow[i], 1);
    }
    return 0;
}
