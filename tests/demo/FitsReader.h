// A FITS file read back the way an outside reader sees it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace demotest {

struct FitsImage {
    bool opened = false;
    std::string error;
    int bitpix = 0;
    long width = 0, height = 0;
    std::vector<uint32_t> samples;  // row by row, as stored
    bool checksumsHold = false;     // CHECKSUM and DATASUM present and right
    std::map<std::string, std::string> keys;  // every header key, value as written

    uint32_t at(long x, long y) const { return samples[size_t(y) * size_t(width) + size_t(x)]; }
    std::optional<std::string> text(const std::string& key) const;  // a string value, quotes removed
    std::optional<double> number(const std::string& key) const;
};

FitsImage readFits(const std::string& path);

}  // namespace demotest
