#include "sdk/ZORVEX3A.h"

#include <algorithm>
#include <exception>
#include <opencv2/imgproc.hpp>

#include "core/CYDEV.h"
#include "core/Log.h"
#include "zorvex.h"

namespace {

thread_local bool ownStep = false;

// ---- Metering masks: discs of radius about 26 around (50, 51) ----

constexpr int MASK_FIRST_ROW = 25;
constexpr int MASK_ROWS = 53;

struct Span {
    int first;
    int last;
};

constexpr Span MASK1[MASK_ROWS] = {
    {46, 52}, {42, 58}, {40, 60}, {38, 62}, {36, 64}, {35, 65}, {33, 67}, {32, 68}, {31, 69}, {30, 70}, {30, 70},
    {29, 71}, {28, 72}, {28, 72}, {27, 73}, {27, 73}, {26, 74}, {26, 74}, {26, 74}, {25, 75}, {25, 75}, {25, 75},
    {25, 75}, {24, 76}, {24, 76}, {24, 76}, {24, 76}, {24, 76}, {24, 76}, {24, 76}, {25, 75}, {25, 75}, {25, 75},
    {25, 75}, {26, 74}, {26, 74}, {26, 74}, {27, 73}, {27, 73}, {28, 72}, {28, 72}, {29, 71}, {30, 70}, {31, 69},
    {32, 68}, {33, 67}, {34, 66}, {35, 65}, {36, 64}, {38, 62}, {40, 60}, {43, 57}, {48, 52}};

constexpr Span MASK2[MASK_ROWS] = {
    {46, 53}, {42, 58}, {40, 60}, {38, 62}, {36, 64}, {35, 65}, {33, 67}, {32, 68}, {31, 69}, {30, 70}, {30, 70},
    {29, 71}, {28, 72}, {28, 72}, {27, 73}, {27, 73}, {26, 74}, {26, 74}, {26, 74}, {25, 75}, {25, 75}, {25, 75},
    {25, 75}, {24, 75}, {24, 76}, {24, 77}, {24, 77}, {24, 76}, {24, 76}, {24, 75}, {25, 75}, {25, 75}, {25, 75},
    {25, 75}, {26, 74}, {26, 74}, {26, 74}, {27, 73}, {27, 73}, {28, 72}, {28, 72}, {29, 71}, {30, 70}, {31, 69},
    {32, 68}, {33, 67}, {34, 66}, {35, 65}, {36, 64}, {38, 62}, {40, 60}, {43, 57}, {48, 51}};

cv::Mat paintMask(const Span (&spans)[MASK_ROWS]) {
    cv::Mat mask = cv::Mat::zeros(METERING_SIZE, METERING_SIZE, CV_8UC1);
    for (int r = 0; r < MASK_ROWS; ++r) {
        uint8_t* row = mask.ptr<uint8_t>(MASK_FIRST_ROW + r);
        std::fill(row + spans[r].first, row + spans[r].last + 1, uint8_t{255});
    }
    return mask;
}

// A step's setting, kept inside the range the camera reports: the camera
// refuses a value outside it, and the step would stop short of its end.
void setWithinRange(zorvex_handle* camera, uint32_t controlId, double value) {
    double min = 0, max = 0, step = 0;
    if (GetZORVEXParamMinMaxStep(camera, controlId, &min, &max, &step) == 0 && min <= max) {
        value = std::clamp(value, min, max);
    }
    ownStep = true;
    SetZORVEXParam(camera, controlId, value);
    ownStep = false;
}

}  // namespace

bool OwnStepRunning() { return ownStep; }

namespace {

// ---- White balance ----

constexpr int WB_WIDTH = 128;
constexpr int WB_HEIGHT = 100;

// The step of a setting from its ratio to green, by the upper bound of each band.
int whiteBalanceStep(double ratio) {
    static const struct {
        double upTo;
        int step;
    } bands[] = {{0.5, 10}, {0.7, 5}, {0.8, 2}, {0.9, 1}, {1.1, 0}, {1.2, -1}, {1.4, -2}, {1.8, -5}};
    for (const auto& band : bands) {
        if (ratio <= band.upTo) return band.step;
    }
    return -10;
}

// ---- Focus ----

constexpr int FOCUS_WIDTH = 200;
constexpr int FOCUS_HEIGHT = 150;
constexpr double CANNY_LOW = 30;
constexpr double CANNY_HIGH = 100;
constexpr int CANNY_APERTURE = 3;
constexpr double FOCUS_DIVISOR = 10000;

// ---- Automatic exposure and gain ----

constexpr double GAIN_FULL_SCALE = 480;  // camera gain at position 100
constexpr double GAIN_POSITION_MAX = 100;
constexpr double EXPOSURE_MIN_US = 20;
constexpr double EXPOSURE_MAX_US = 6000000;

void stepGain(CYDEV& d, void* handle, double rms) {
    ZLOG("ZORVEX|ZORVEX3A|AECAGC|Control Mode 0: AGC ONLY");
    if (rms >= 140 && rms < 180) {
        ZLOG("ZORVEX|ZORVEX3A|AECAGC|In-Range.Nothing to change");
        return;
    }
    double position = d.agcpos;
    if (rms == 255) {
        position *= 0.7;
        ZLOG("ZORVEX|ZORVEX3A|AECAGC|=255: gain*0.7");
    } else if (rms >= 230) {
        position -= 3;
        ZLOG("ZORVEX|ZORVEX3A|AECAGC|230-255: gain-3");
    } else if (rms >= 180) {
        position -= 1;
        ZLOG("ZORVEX|ZORVEX3A|AECAGC|190-230: gain-1");
    } else if (rms < 25) {
        position = std::min(position + 10, GAIN_POSITION_MAX);
        ZLOG("ZORVEX|ZORVEX3A|AECAGC|<25: gain+10");
    } else if (rms < 76) {
        position = std::min(position + 3, GAIN_POSITION_MAX);
        ZLOG("ZORVEX|ZORVEX3A|AECAGC|<76: gain+3");
    } else {
        position = std::min(position + 1, GAIN_POSITION_MAX);
        ZLOG("ZORVEX|ZORVEX3A|AECAGC|<140: gain+1");
    }
    position = std::max(position, 0.0);
    d.agcpos = position;
    ZLOG("ZORVEX|ZORVEX3A|AECAGC|Set Gain %f %%", position);
    const double gain = position / 100 * GAIN_FULL_SCALE;
    d.lastagcgain = gain;
    setWithinRange(static_cast<zorvex_handle*>(handle), CONTROL_GAIN, gain);
}

void stepExposure(CYDEV& d, void* handle, double rms) {
    ZLOG("ZORVEX|ZORVEX3A|Control Mode 1: AEC MODE");
    if (rms >= 140 && rms <= 180) {
        ZLOG("ZORVEX|ZORVEX3A|AECAGC| 165-180  in range");
        return;
    }
    double exposure = d.aecpos;
    if (rms > 250) {
        exposure *= 0.7;
        ZLOG("ZORVEX|ZORVEX3A| >250 ");
    } else if (rms > 180) {
        exposure /= rms / 160;
        ZLOG("ZORVEX|ZORVEX3A|AECAGC| 190-250");
    } else if (rms > 30) {
        exposure /= rms / 165;
        ZLOG("ZORVEX|ZORVEX3A|AECAGC| 30 - 165");
    } else {
        exposure *= 2;
        ZLOG("ZORVEX|ZORVEX3A|AECAGC| <30");
    }
    exposure = std::clamp(exposure, EXPOSURE_MIN_US, EXPOSURE_MAX_US);
    d.aecpos = exposure;
    d.lastaecexp = exposure;
    ZLOG("ZORVEX|ZORVEX3A|AECAGC|setExp %f", exposure);
    setWithinRange(static_cast<zorvex_handle*>(handle), CONTROL_EXPOSETIME, exposure);
}

bool is8Bit(const cv::Mat& image) { return !image.empty() && image.depth() == CV_8U; }

// The one-channel form of an 8-bit frame; empty for other channel counts.
cv::Mat grey(const cv::Mat& image) {
    cv::Mat out;
    if (image.channels() == 3) {
        cv::cvtColor(image, out, cv::COLOR_BGR2GRAY);
    } else if (image.channels() == 1) {
        out = image;
    }
    return out;
}

}  // namespace

const cv::Mat& MeteringMask(int method) {
    // Never destroyed: a live frame's step may still read them as the process ends.
    static const cv::Mat& mask1 = *new cv::Mat(paintMask(MASK1));
    static const cv::Mat& mask2 = *new cv::Mat(paintMask(MASK2));
    return method == 2 ? mask2 : mask1;
}

void Init3A(void* handle, double exposure, double gain) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index >= MAXDEVICE) return;
    CYDEV& d = cydev[index];
    d.meteringmask1 = const_cast<cv::Mat*>(&MeteringMask(1));
    d.meteringmask2 = const_cast<cv::Mat*>(&MeteringMask(2));
    d.agcpos = gain;
    d.aecpos = exposure;
}

void Release3A(void* handle) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index >= MAXDEVICE) return;
    cydev[index].meteringmask1 = nullptr;
    cydev[index].meteringmask2 = nullptr;
}

void GetGlobalWhiteBalance(const cv::Mat& image, WhiteBalanceStats& stats) {
    if (!is8Bit(image) || (image.channels() != 3 && image.channels() != 1)) return;
    try {
        cv::Mat small;
        cv::resize(image, small, cv::Size(WB_WIDTH, WB_HEIGHT), 0, 0, cv::INTER_NEAREST);
        const cv::Scalar mean = cv::mean(small);
        if (image.channels() == 1) {
            stats.blue = stats.green = stats.red = stats.average = static_cast<uint16_t>(mean[0]);
            stats.redratio = stats.blueratio = 1.0;
            return;
        }
        stats.blue = static_cast<uint16_t>(mean[0]);
        stats.green = static_cast<uint16_t>(mean[1]);
        stats.red = static_cast<uint16_t>(mean[2]);
        stats.average = static_cast<uint16_t>((stats.red + stats.green + stats.blue) / 3);
        if (stats.green != 0) {
            stats.redratio = static_cast<double>(stats.red) / stats.green;
            stats.blueratio = static_cast<double>(stats.blue) / stats.green;
        }
    } catch (const std::exception&) {
        ZLOG("ZORVEX|ZORVEX3A|GetGlobalWhiteBalance|GetGlobalWhiteBalance could noet create evImg");
    }
}

uint32_t AutoWhiteBalanceStep(void* handle, const cv::Mat& image) {
    auto* camera = static_cast<zorvex_handle*>(handle);
    double blue = GetZORVEXParam(camera, CONTROL_WBBLUE);
    double red = GetZORVEXParam(camera, CONTROL_WBRED);
    WhiteBalanceStats stats;
    GetGlobalWhiteBalance(image, stats);
    blue += whiteBalanceStep(stats.blueratio);
    red += whiteBalanceStep(stats.redratio);
    setWithinRange(camera, CONTROL_WBBLUE, blue);
    setWithinRange(camera, CONTROL_WBRED, red);
    return 0;
}

int32_t GetFocusCandy(const cv::Mat& image, int, int centrex, int centrey) {
    if (!is8Bit(image) || image.cols < FOCUS_WIDTH || image.rows < FOCUS_HEIGHT) return 0;
    const int x = std::min(std::max(centrex, FOCUS_WIDTH / 2), image.cols - FOCUS_WIDTH / 2);
    const int y = std::min(std::max(centrey, FOCUS_HEIGHT / 2), image.rows - FOCUS_HEIGHT / 2);
    try {
        const cv::Rect area(x - FOCUS_WIDTH / 2, y - FOCUS_HEIGHT / 2, FOCUS_WIDTH, FOCUS_HEIGHT);
        const cv::Mat window = grey(image(area));
        if (window.empty()) return 0;
        cv::Mat edges;
        cv::Canny(window, edges, CANNY_LOW, CANNY_HIGH, CANNY_APERTURE);
        return static_cast<int32_t>(cv::sum(edges)[0] / FOCUS_DIVISOR);
    } catch (const std::exception&) {
        ZLOG("ZORVEX|ZORVEX3A|GetFocusCandy|GetFocusCandy failed create edgeImg");
        return 0;
    }
}

void MeasureMeanLevel(const cv::Mat& image, const cv::Mat* mask, double* mean) {
    if (mean == nullptr || !is8Bit(image) || image.channels() != 1) return;
    try {
        if (mask == nullptr) {
            *mean = cv::mean(image)[0];
            return;
        }
        const cv::Mat m = grey(*mask);
        if (m.empty() || m.depth() != CV_8U || m.size() != image.size()) return;
        *mean = cv::mean(image, m)[0];
    } catch (const std::exception&) {
    }
}

void AECAGC(void* handle, const cv::Mat& image, uint8_t MessureMethod, uint8_t ControlMode) {
    ZLOG("ZORVEX|ZORVEX3A|AECAGC|Begin");
    ZLOG("ZORVEX|ZORVEX3A|AECAGC|MessureMethod %d ControlMode %d", MessureMethod, ControlMode);
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index >= MAXDEVICE || !is8Bit(image)) return;
    CYDEV& d = cydev[index];
    double rms = 0;
    try {
        const cv::Mat one = grey(image);
        if (one.empty()) return;
        cv::Mat small;
        cv::resize(one, small, cv::Size(METERING_SIZE, METERING_SIZE), 0, 0, cv::INTER_LINEAR);
        if (MessureMethod == 0) {
            MeasureMeanLevel(small, nullptr, &rms);
        } else if (MessureMethod == 1 || MessureMethod == 2) {
            // Off (no mask) while the step is being switched off.
            void* mask = MessureMethod == 1 ? d.meteringmask1.get() : d.meteringmask2.get();
            if (mask != nullptr) MeasureMeanLevel(small, static_cast<const cv::Mat*>(mask), &rms);
        }
    } catch (const std::exception&) {
        return;
    }
    ZLOG("ZORVEX|ZORVEX3A|AECAGC|MessuredValue rms = %f", rms);
    ZLOG("ZORVEX|ZORVEX3A|AECAGC|AEC_POS %f", d.aecpos.load());
    ZLOG("ZORVEX|ZORVEX3A|AECAGC|AGC_POS %f", d.agcpos.load());
    if (ControlMode == 0) {
        stepGain(d, handle, rms);
    } else if (ControlMode == 1) {
        stepExposure(d, handle, rms);
    }
}
