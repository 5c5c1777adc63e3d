#include "cameras/ccd/OledFrame.h"

#include <memory>
#include <mutex>
#include <opencv2/imgproc.hpp>
#include <utility>

#include "core/Log.h"

namespace ccd {
namespace {

// The two stored background pictures are placeholders chosen by the
// project: black with a one-pixel red frame (picture 1) and black
// (picture 2), made once.
const cv::Mat& storedPicture(int which) {
    static const cv::Mat pictures[2] = {
        [] {
            cv::Mat m(OLED_HEIGHT, OLED_WIDTH, CV_8UC3, cv::Scalar(0, 0, 0));
            cv::rectangle(m, cv::Rect(0, 0, OLED_WIDTH, OLED_HEIGHT), cv::Scalar(0, 0, 255), 1);
            return m;
        }(),
        cv::Mat(OLED_HEIGHT, OLED_WIDTH, CV_8UC3, cv::Scalar(0, 0, 0)),
    };
    return pictures[which];
}

std::mutex hookLock;
std::shared_ptr<const std::function<void(const uint8_t*, size_t)>> renderHook;

void text(cv::Mat& img, const char* line, int y, int face, double scale) {
    if (line == nullptr) return;
    cv::putText(img, line, cv::Point(0, y), face, scale, cv::Scalar(255, 255, 255), 0, 1);
}

}  // namespace

void SetOledRenderHook(std::function<void(const uint8_t*, size_t)> hook) {
    std::lock_guard<std::mutex> hold(hookLock);
    renderHook = hook ? std::make_shared<const std::function<void(const uint8_t*, size_t)>>(std::move(hook)) : nullptr;
}

bool RenderOledFrame(OledLayout layout, const char* const* lines, uint8_t* frame) {
    if (frame == nullptr || lines == nullptr) return false;
    try {
        cv::Mat img;
        switch (layout) {
            case OledLayout::OneLine:
                storedPicture(0).copyTo(img);
                text(img, "ZRVABASE", 35, cv::FONT_HERSHEY_DUPLEX, 0.4);
                text(img, lines[0], 60, cv::FONT_HERSHEY_DUPLEX, 0.4);
                break;
            case OledLayout::TwoLines:
                storedPicture(1).copyTo(img);
                text(img, lines[0], 31, cv::FONT_HERSHEY_TRIPLEX, 0.5);
                text(img, lines[1], 63, cv::FONT_HERSHEY_TRIPLEX, 0.5);
                cv::flip(img, img, -1);
                break;
            case OledLayout::FourLines:
                img = cv::Mat(OLED_HEIGHT, OLED_WIDTH, CV_8UC3, cv::Scalar(0, 0, 0));
                for (int i = 0; i < 4; ++i) text(img, lines[i], 15 + 16 * i, cv::FONT_HERSHEY_SIMPLEX, i == 1 ? 0.3 : 0.4);
                break;
        }
        cv::Mat rgb, packed;
        cv::cvtColor(img, rgb, cv::COLOR_BGR2RGB);
        cv::cvtColor(rgb, packed, cv::COLOR_RGB2BGR565);
        for (int y = 0; y < OLED_HEIGHT; ++y) {
            const uint8_t* row = packed.ptr<uint8_t>(y);
            for (int x = 0; x < OLED_WIDTH; ++x) {
                // Each little-endian word goes out most significant byte first.
                frame[(size_t(y) * OLED_WIDTH + x) * 2] = row[2 * x + 1];
                frame[(size_t(y) * OLED_WIDTH + x) * 2 + 1] = row[2 * x];
            }
        }
    } catch (const cv::Exception& e) {
        ZLOG("ZORVEX|ZRVABASE|OledFrame|%s", e.what());
        return false;
    }
    std::shared_ptr<const std::function<void(const uint8_t*, size_t)>> hook;
    {
        std::lock_guard<std::mutex> hold(hookLock);
        hook = renderHook;
    }
    if (hook) (*hook)(frame, OLED_FRAME_BYTES);
    return true;
}

}  // namespace ccd
