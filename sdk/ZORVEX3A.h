// Host-side automatic steps the live paths run on delivered frames: white
// balance toward grey, a focus measure (edge energy in a window) and the
// automatic exposure or gain step. They act on the camera only through
// SetZORVEXParam and GetZORVEXParam, like an outside program. Frames are
// views over the live path's buffers (cv::Mat headers, no copy); only 8-bit
// frames are measured, others are skipped, and no OpenCV exception leaves
// these functions.
#pragma once

#include <cstdint>
#include <opencv2/core.hpp>

// Channel means of a frame (8-bit values) and the red/green and blue/green
// ratios that the white-balance step follows.
struct WhiteBalanceStats {
    uint16_t blue = 0;
    uint16_t green = 0;
    uint16_t red = 0;
    uint16_t average = 0;
    double redratio = 1.0;
    double blueratio = 1.0;
};

constexpr int METERING_SIZE = 100;  // side of the metering picture and masks

// Switches the record's metering masks on and takes the camera's exposure
// (us) and gain as the step's start positions; Release3A switches the masks
// off. The masks are constant pictures, so nothing is allocated or freed.
void Init3A(void* handle, double exposure, double gain);
void Release3A(void* handle);

// True on a thread while one of these steps sets a control: a step the
// library takes by itself is no change the program made, so the frames in
// flight stay good and no exposure under way is voided.
bool OwnStepRunning();
// The disc-shaped mask of metering method 1 or 2 (100 x 100, 0 or 255).
const cv::Mat& MeteringMask(int method);

// Leaves `stats` as it was for frames that are not 8-bit with 1 or 3 channels.
void GetGlobalWhiteBalance(const cv::Mat& image, WhiteBalanceStats& stats);
// One step of the red and blue settings toward the green level. Returns 0.
uint32_t AutoWhiteBalanceStep(void* handle, const cv::Mat& image);
// Edge energy in the 200 x 150 window around (centrex, centrey), pulled inside
// the frame; 0 for frames smaller than the window or not 8-bit.
int32_t GetFocusCandy(const cv::Mat& image, int unused, int centrex, int centrey);
// Mean of a one-channel 8-bit image under the mask (all pixels without one);
// `mean` is left unchanged for any other image or a mask of another size.
void MeasureMeanLevel(const cv::Mat& image, const cv::Mat* mask, double* mean);
// One automatic step: ControlMode 0 gain, 1 exposure, 2 measure only;
// MessureMethod 0 whole picture, 1 and 2 the centre discs.
void AECAGC(void* handle, const cv::Mat& image, uint8_t MessureMethod, uint8_t ControlMode);
