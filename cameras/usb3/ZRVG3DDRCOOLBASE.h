// The cooled USB3 sensor bases whose FPGA times the sensor and buffers frames
// in the camera's DDR memory: every live and single start programs the
// FPGA's frame size and timing and restarts its run. Single exposures are
// taken from the running stream, like live frames; the stop and the plain
// cancel leave the stream running. The classes below set the geometry and
// compute hmax and vmax.
#pragma once

#include <cstdint>

#include "cameras/usb3/ZRVG3COOLBASE.h"

class ZRVG3DDRCOOLBASE : public ZRVG3COOLBASE {
public:
    ZRVG3DDRCOOLBASE();

    uint32_t hmax = 0;           // line length, FPGA registers 26..29
    uint32_t vmax = 0;           // frame length in lines, FPGA registers 22..25
    uint32_t fpgareg4344 = 8000; // bits 15..8 to FPGA register 43, 7..0 to 44

    uint32_t DisConnectCamera(void* handle) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t CancelExposing(void* handle) override;
    uint32_t CancelExposingAndReadout(void* handle) override;
    uint32_t BeginLiveExposure(void* handle) override;
    uint32_t StopLiveExposure(void* handle) override;
    uint32_t SetStreamMode(void* handle, uint8_t mode) override { return SetStreamModeAndDepth(handle, mode); }

protected:
    bool RestartCameraFrame(void* handle) override { return PulseNewFrame(handle); }
    bool RestartBeginsWholeFrame() const override { return true; }
    // The frame count of FPGA registers 37/38 and 40.
    static constexpr uint32_t FRAME_COUNT = 2;
    // Register 38 takes 3 up to this vmax, else 2.
    static constexpr uint32_t SHORT_FRAME_LINES = 8000;
    // The amplifier window ends this many lines before vmax.
    static constexpr uint32_t AMPV_MARGIN = 10;

    // The FPGA's live frame timing after an exposure change: the run stops,
    // register 1 pulses (not while Retiming), 43/44 (all of 41..44 with `all41To44`) take 8000,
    // the frame count (38: 3 up to 8000 lines, else 2), live mode, vmax and
    // hmax, and the run starts again.
    void WriteLiveFrameTiming(void* handle, bool all41To44);

private:
    enum class Start { Live, Single };
    // The full image's pixel count / 512 into registers 31..33.
    void WriteFrameSize(void* handle);
    // Stops the run, pulses register 1, handles the frame queue, programs
    // mode and timing and starts the run again.
    void RunSequence(void* handle, Start start);
};
