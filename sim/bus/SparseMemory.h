// A large, mostly empty address space (a controller's RAM, an EEPROM, a
// flash) kept as the pages that were written. Bytes never written read as
// the blank value. Not locked: its owner serialises access.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace sim {

class SparseMemory {
public:
    explicit SparseMemory(uint8_t blank) : blank_(blank) {}

    void write(uint64_t address, const uint8_t* data, size_t length);
    void read(uint64_t address, uint8_t* data, size_t length) const;
    std::vector<uint8_t> read(uint64_t address, size_t length) const;
    // Sets the range back to the blank value.
    void clear(uint64_t address, size_t length);

private:
    static constexpr uint64_t kPage = 4096;
    using Page = std::array<uint8_t, kPage>;
    Page& page(uint64_t number);
    // Calls span(page number, offset in the page, bytes done, bytes) for
    // each piece of the range that lies in one page.
    template <class Span>
    static void forEachSpan(uint64_t address, size_t length, Span&& span);

    const uint8_t blank_;
    std::map<uint64_t, Page> pages_;
};

}  // namespace sim
