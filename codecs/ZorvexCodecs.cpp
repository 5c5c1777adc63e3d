#include "codecs/ZorvexCodecs.h"

#include <cstdio>
#include <cstring>
#include <opencv2/imgcodecs.hpp>

extern "C" __attribute__((visibility("default"))) int ZorvexDecodeGrey(const uint8_t* bytes, size_t length, int width,
                                                                       int height, uint8_t* out, char* message,
                                                                       size_t messageLength) {
    if (bytes == nullptr || out == nullptr || length == 0 || length > size_t(INT32_MAX)) return -1;
    try {
        // imdecode only reads the bytes.
        const cv::Mat encoded(1, static_cast<int>(length), CV_8UC1, const_cast<uint8_t*>(bytes));
        const cv::Mat decoded = cv::imdecode(encoded, cv::IMREAD_GRAYSCALE);
        if (decoded.empty() || decoded.type() != CV_8UC1 || decoded.cols != width || decoded.rows != height) return -1;
        for (int r = 0; r < height; ++r) std::memcpy(out + size_t(r) * size_t(width), decoded.ptr(r), size_t(width));
        return 0;
    } catch (const cv::Exception& e) {
        if (message != nullptr && messageLength > 0) std::snprintf(message, messageLength, "%s", e.what());
        return -2;
    }
}
