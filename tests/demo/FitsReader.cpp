#include "tests/demo/FitsReader.h"

#include <fitsio.h>

#include <cstdlib>

namespace demotest {

std::optional<std::string> FitsImage::text(const std::string& key) const {
    const auto it = keys.find(key);
    if (it == keys.end()) return std::nullopt;
    // A string value is quoted, with trailing blanks inside the quotes.
    std::string v = it->second;
    if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') {
        v = v.substr(1, v.size() - 2);
        while (!v.empty() && v.back() == ' ') v.pop_back();
    }
    return v;
}

std::optional<double> FitsImage::number(const std::string& key) const {
    const auto it = keys.find(key);
    if (it == keys.end()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(it->second.c_str(), &end);
    if (end == it->second.c_str()) return std::nullopt;
    return v;
}

FitsImage readFits(const std::string& path) {
    FitsImage image;
    fitsfile* f = nullptr;
    int status = 0;
    if (fits_open_diskfile(&f, path.c_str(), READONLY, &status) != 0) {
        char text[FLEN_STATUS] = {};
        fits_get_errstatus(status, text);
        image.error = text;
        return image;
    }
    image.opened = true;
    int naxis = 0;
    long axes[2] = {0, 0};
    fits_get_img_param(f, 2, &image.bitpix, &naxis, axes, &status);
    image.width = axes[0];
    image.height = axes[1];
    int count = 0;
    fits_get_hdrspace(f, &count, nullptr, &status);
    for (int i = 1; i <= count && status == 0; ++i) {
        char name[FLEN_KEYWORD] = {}, value[FLEN_VALUE] = {}, comment[FLEN_COMMENT] = {};
        fits_read_keyn(f, i, name, value, comment, &status);
        image.keys[name] = value;
    }
    if (status == 0 && naxis == 2 && image.width > 0 && image.height > 0) {
        image.samples.resize(size_t(image.width) * size_t(image.height));
        int anyNull = 0;
        fits_read_img(f, TUINT, 1, long(image.samples.size()), nullptr, image.samples.data(), &anyNull, &status);
    }
    int dataOk = 0, hduOk = 0;
    fits_verify_chksum(f, &dataOk, &hduOk, &status);
    image.checksumsHold = dataOk == 1 && hduOk == 1;
    if (status != 0) {
        char text[FLEN_STATUS] = {};
        fits_get_errstatus(status, text);
        image.error = text;
    }
    fits_close_file(f, &status);
    return image;
}

}  // namespace demotest
