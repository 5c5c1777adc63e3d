#include "cameras/cooled/CooledOverlay.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "cameras/usb3/GPSFrameHeader.h"
#include "core/Log.h"

namespace cooled {
namespace {

constexpr double JULIAN_BASE = 2450000;
constexpr uint32_t DAY_S = 86400;
constexpr int LINE_X = 50;
constexpr int FIRST_LINE_Y = 82;
constexpr int LINE_STEP = 20;
constexpr int TALO_X = 150, TALO_Y = 182;
constexpr int K58_X = 8, K58_Y = 12;
constexpr double HOUR_OFFSET = 8.0;

uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint64_t frameBytes(uint32_t width, uint32_t height, uint32_t bits) {
    return uint64_t(width) * height * ((bits + 7) / 8);
}

struct TimeText {
    double day = 0;
    uint8_t hour = 0, minute = 0, second = 0;
};

TimeText dayOf(const GPSTimeStamp& t) {
    TimeText out;
    GPSSecondsToJulianDay(t.seconds, HOUR_OFFSET, &out.day, &out.hour, &out.minute, &out.second);
    return out;
}

void drawTimeLine(uint8_t* raw, uint32_t w, uint32_t h, uint32_t bits, const char* label, const GPSTimeStamp& t,
                  int y) {
    const TimeText d = dayOf(t);
    char text[128];
    std::snprintf(text, sizeof text, "%s %d %f-%d:%d:%d %d", label, t.flag, d.day, d.hour, d.minute, d.second,
                  static_cast<int>(t.microseconds));
    DrawFrameText(raw, w, h, bits, text, LINE_X, y);
}

// The frame number of raw bytes 0..3 at (x, y); nothing on a frame shorter than them.
void drawFrameNumber(uint8_t* raw, uint32_t width, uint32_t height, uint32_t bits, int x, int y) {
    if (raw == nullptr || frameBytes(width, height, bits) < HEADER_AT) return;
    char text[16];
    std::snprintf(text, sizeof text, "%u", bigEndian32(raw));
    DrawFrameText(raw, width, height, bits, text, x, y);
}

}  // namespace

double GPSSecondsToJulianDay(uint32_t seconds, double hourOffset, double* day, uint8_t* hour, uint8_t* minute,
                             uint8_t* second) {
    double value = JULIAN_BASE + seconds / DAY_S;
    double r = std::fmod(double(seconds), double(DAY_S));
    const double h = std::trunc(r / 3600);
    r = std::fmod(r, 3600);
    const double m = std::trunc(r / 60);
    const double s = std::trunc(std::fmod(r, 60));
    value = value + 0.5 + ((h + hourOffset) * 3600 + m * 60 + s) / 3600 / 24;
    if (day != nullptr) *day = value;
    if (hour != nullptr) *hour = static_cast<uint8_t>(h);
    if (minute != nullptr) *minute = static_cast<uint8_t>(m);
    if (second != nullptr) *second = static_cast<uint8_t>(s);
    return JULIAN_BASE + seconds / DAY_S + 0.5;
}

void DrawFrameText(uint8_t* raw, uint32_t width, uint32_t height, uint32_t bits, const char* text, int x, int y) {
    if (raw == nullptr || width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) return;
    try {
        cv::Mat frame(static_cast<int>(height), static_cast<int>(width), bits > 8 ? CV_16UC1 : CV_8UC1, raw);
        cv::putText(frame, text, cv::Point(x, y), cv::FONT_HERSHEY_COMPLEX, 0.5, cv::Scalar(255), 1, cv::LINE_8);
    } catch (const std::exception& e) {
        ZLOG("ZORVEX|cooled|DrawFrameText|overlay not drawn: %s", e.what());
    }
}

void ZRVK42BasePixelReAlignment(uint8_t* raw, uint32_t width, uint32_t height, uint32_t bits, uint8_t gpson,
                                int32_t osdmode) {
    const uint64_t bytes = frameBytes(width, height, bits);
    if (raw == nullptr || bytes < HEADER_AT + HEADER_BYTES) return;
    ZLOG("ZORVEX|ZRVK42BASE|ZRVK42BasePixelReAlignment|GPS|%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d",
         raw[0], raw[1], raw[2], raw[3], raw[4], raw[5], raw[6], raw[7], raw[8], raw[9], raw[10], raw[11], raw[12],
         raw[13], raw[14], raw[15], raw[16], raw[17]);
    const uint32_t frameNumber = bigEndian32(raw);
    // The parse area stays zeroed with GPS off: the lines then show zeros.
    uint8_t parse[HEADER_BYTES] = {};
    if (gpson == 1) {
        uint8_t saved[HEADER_BYTES];
        std::memcpy(saved, raw + HEADER_AT, HEADER_BYTES);
        std::memcpy(parse, raw, HEADER_BYTES);
        std::memcpy(raw, saved, HEADER_BYTES);
    }
    char text[96];
    if (osdmode == 1) {
        std::snprintf(text, sizeof text, "%u", frameNumber);
        DrawFrameText(raw, width, height, bits, text, LINE_X, FIRST_LINE_Y);
    } else if (osdmode == 2) {
        DrawGPSLines(raw, width, height, bits, parse);
    }
}

void DrawGPSLines(uint8_t* raw, uint32_t width, uint32_t height, uint32_t bits, const uint8_t* head) {
    GPSFrameHeader header;
    DecodeGPSFrameHeader(head + HEADER_AT, HEADER_BYTES - HEADER_AT, &header);
    char text[96];
    int y = FIRST_LINE_Y;
    std::snprintf(text, sizeof text, "FrameNumber:%u", header.seqNumber);
    DrawFrameText(raw, width, height, bits, text, LINE_X, y);
    std::snprintf(text, sizeof text, "latitude:%d", header.latitude);
    DrawFrameText(raw, width, height, bits, text, LINE_X, y += LINE_STEP);
    std::snprintf(text, sizeof text, "longitude:%d", header.longitude);
    DrawFrameText(raw, width, height, bits, text, LINE_X, y += LINE_STEP);
    drawTimeLine(raw, width, height, bits, "start", header.start, y += LINE_STEP);
    drawTimeLine(raw, width, height, bits, "end", header.end, y += LINE_STEP);
    drawTimeLine(raw, width, height, bits, "now", header.now, y += LINE_STEP);
    std::snprintf(text, sizeof text, "pps counter:%u", header.ppsCounter);
    DrawFrameText(raw, width, height, bits, text, LINE_X, y + LINE_STEP);
}

void ZRVK58TALOBasePixelReAlignment(uint8_t* raw, uint32_t width, uint32_t height, uint32_t bits, int32_t osdmode) {
    if (osdmode == 1) drawFrameNumber(raw, width, height, bits, TALO_X, TALO_Y);
}

void ZRVK58PixelReAlignment(uint8_t* raw, uint32_t width, uint32_t height, uint32_t bits) {
    drawFrameNumber(raw, width, height, bits, K58_X, K58_Y);
}

}  // namespace cooled
