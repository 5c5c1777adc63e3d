// The sensor tables ZRVG3K94BASE loads (placeholder values): one for 8-bit
// read-out, one for the wider one. Each row is one 16-bit sensor register.
#pragma once

#include <cstddef>
#include <cstdint>

struct SensorWord {
    uint16_t reg;
    uint16_t value;
};

struct SensorWordTable {
    const SensorWord* rows;
    size_t count;
};

SensorWordTable K94SensorTable8Bit();   // 759 rows
SensorWordTable K94SensorTableWide();   // 506 rows
