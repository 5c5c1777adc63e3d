// Which frame of the simulated camera a program got, and when the camera
// began it. With ZORVEX_SIM_FRAME_TIMES=PATH the simulated cameras append
// "N MS" to PATH for each frame they make: its number and the wall-clock
// start of its exposure (milliseconds since the epoch), before the frame
// leaves the camera. An 8-bit sample of frame n at sensor pixel (x, y) is
// x (x + 37 y + 3) + y (y + 7) + 11 n (mod 256): from the steps between
// neighbouring samples a picture tells the position modulo 256, and then n
// modulo 256, wherever on the sensor it was cut.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

namespace bench {

struct RecordedFrame {
    uint32_t number = 0;
    double startMs = 0;  // wall clock
};

// The frames recorded in `path` so far, oldest first.
inline std::vector<RecordedFrame> recordedFrames(const char* path) {
    std::vector<RecordedFrame> frames;
    if (FILE* in = std::fopen(path, "r")) {
        RecordedFrame f;
        while (std::fscanf(in, "%u %lf", &f.number, &f.startMs) == 2) frames.push_back(f);
        std::fclose(in);
    }
    return frames;
}

// The inverse of an odd number modulo 256.
inline uint8_t inverse256(uint32_t odd) {
    uint32_t inverse = 1;
    while ((odd * inverse) % 256 != 1) inverse += 2;
    return uint8_t(inverse);
}

// The frame number modulo 256 that an 8-bit, unbinned picture of w x h
// samples shows: each of a grid of 2 x 2 blocks away from the edges gives
// the picture's origin on the sensor and the number; -1 unless two thirds
// of them agree (a picture that is not the pattern: a processed one, or one
// of another depth).
inline int frameNumberMod256(const uint8_t* picture, uint32_t w, uint32_t h) {
    constexpr uint32_t GRID = 5;
    if (w < 4 * GRID || h < 4 * GRID) return -1;
    // The steps along a row and down a column, 2x + 37y + 4 and
    // 37x + 2y + 8, solved for the position.
    static const uint8_t determinantInverse = inverse256((4u - 37u * 37u) & 0xFFu);
    static const uint8_t elevenInverse = inverse256(11);
    std::map<uint32_t, int> votes;  // origin x, origin y and number, 8 bits each
    for (uint32_t gy = 1; gy <= GRID; ++gy) {
        for (uint32_t gx = 1; gx <= GRID; ++gx) {
            const uint32_t i = w * gx / (GRID + 1), j = h * gy / (GRID + 1);
            const uint8_t* p = picture + size_t(j) * w + i;
            const uint32_t a = uint8_t(p[1] - p[0] - 4), b = uint8_t(p[w] - p[0] - 8);
            if (uint8_t(p[w + 1] - p[w] - p[1] + p[0]) != 37) continue;
            const uint32_t x = uint8_t(determinantInverse * (2 * a + 256 * 37 - 37 * b));
            const uint32_t y = uint8_t(determinantInverse * (2 * b + 256 * 37 - 37 * a));
            const uint8_t q = uint8_t(x * (x + 37 * y + 3) + y * (y + 7));
            const uint32_t n = uint8_t(elevenInverse * uint8_t(p[0] - q));
            ++votes[uint8_t(x - i) << 16 | uint8_t(y - j) << 8 | n];
        }
    }
    for (const auto& [key, count] : votes) {
        if (3 * count >= 2 * int(GRID * GRID)) return int(key & 0xFF);
    }
    return -1;
}

// The newest recorded frame whose number is `numberMod256`: the frame a
// picture just read shows, the camera having made fewer than 256 since.
inline bool newestRecorded(const std::vector<RecordedFrame>& frames, int numberMod256, RecordedFrame* out) {
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        if (int(it->number % 256) == numberMod256) {
            *out = *it;
            return true;
        }
    }
    return false;
}

}  // namespace bench
