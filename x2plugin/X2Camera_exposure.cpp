// Exposure and readout: bins and chip size, the sub-frame, starting an
// exposure with the controls that changed, the exposure clock, abort, and the
// copy of the frame into the host's buffer.
#include <algorithm>
#include <cmath>

#include "x2plugin/ExposureClock.h"
#include "x2plugin/FrameCopy.h"
#include "x2plugin/X2Camera.h"
#include "x2plugin/X2CameraSupport.h"
#include "x2plugin/host/HostCodes.h"

namespace x2 {
namespace {

constexpr int FIRST_PICTURE_TYPE = 1;
constexpr int LAST_PICTURE_TYPE = 5;
constexpr int SPEED_HIGHER_QUALITY = 0;
constexpr int SPEED_FASTER_DOWNLOAD = 1;
constexpr double MICROSECONDS = 1000000.0;

}  // namespace

int X2Camera::CCGetChipSize(int, int, int xBin, int, bool, int& width, int& height) {
    HostLock lock(m_pMutex);
    m_BinIndex = 0;
    for (int i = 0; i < m_BinCount; ++i) {
        if (m_BinValues[i] == xBin) {
            m_BinIndex = i;
            break;
        }
    }
    m_BinnedWidth = m_BinnedWidths[m_BinIndex];
    m_BinnedHeight = m_BinnedHeights[m_BinIndex];
    width = rotationInForce() ? m_BinnedHeight : m_BinnedWidth;
    height = rotationInForce() ? m_BinnedWidth : m_BinnedHeight;
    return 0;
}

int X2Camera::CCGetNumBins(int, int, int& count) {
    HostLock lock(m_pMutex);
    count = m_Linked ? m_BinCount : 0;
    return 0;
}

int X2Camera::CCGetBinSizeFromIndex(int, int, int index, int& xBin, int& yBin) {
    HostLock lock(m_pMutex);
    xBin = yBin = (index >= 0 && index < m_BinCount) ? m_BinValues[index] : 0;
    return 0;
}

int X2Camera::CCSetBinnedSubFrame3(int, int, int left, int top, int width, int height) {
    m_SubX = left;
    m_SubY = top;
    m_SubWidth = width;
    m_SubHeight = height;
    return 0;
}

int X2Camera::CCSetBinnedSubFrame(int, int, int left, int top, int right, int bottom) {
    log("CCSetBinnedSubFrame", "%s: X2Camera::CCSetBinnedSubFrame() %d %d %d %d ", timeStamp(), left, top, right,
        bottom);
    return 0;
}

void X2Camera::CCMakeExposureState(int*, int, int, int, int, bool) {
    log("CCMakeExposureState", "%s: X2Camera::CCMakeExposureState() ", timeStamp());
}

// The host's sub-frame, in binned pixels of what the host sees (the chip
// turned by a quarter when rotating), must lie inside the chip.
bool X2Camera::subFrameInsideChip(const SubFrame& sub) const {
    int64_t chipWidth = m_BinnedWidths[m_BinIndex];
    int64_t chipHeight = m_BinnedHeights[m_BinIndex];
    if (rotationInForce()) std::swap(chipWidth, chipHeight);
    return sub.width > 0 && sub.height > 0 && sub.x >= 0 && sub.y >= 0 && int64_t(sub.x) + sub.width <= chipWidth &&
           int64_t(sub.y) + sub.height <= chipHeight;
}

int X2Camera::CCStartExposure(int, int, double seconds, int pictureType, int, bool) {
    HostLock lock(m_pMutex);
    return startExposure(seconds, pictureType);
}

int X2Camera::CCStartExposureAdditionalArgInterface(int, int, double seconds, int pictureType, int, bool,
                                                    int extendedIndex) {
    HostLock lock(m_pMutex);
    m_Speed = extendedIndex;
    const int result = startExposure(seconds, pictureType);
    log("CCStartExposureAdditionalArgInterface",
        "%s: X2Camera::CCStartExposureAdditionalArgInterface() retVal: %d end... ", timeStamp(), result);
    return result;
}

// Runs inside the host mutex. Each control goes to the camera only when it
// changed since it was last sent.
int X2Camera::startExposure(double seconds, int pictureType) {
    OperationLog logged(*this, "CCStartExposure");
    const char* op = "CCStartExposure";
    if (!m_Linked) return ERR_NOLINK;
    if (pictureType < FIRST_PICTURE_TYPE || pictureType > LAST_PICTURE_TYPE) {
        log(op, "%s: X2Camera::CCStartExposure() picture type %d not supported ", timeStamp(), pictureType);
        return ERR_CMDFAILED;
    }
    // The exposure clock could never pass a NaN or infinite exposure, and a
    // negative one is no exposure at all.
    if (!std::isfinite(seconds) || seconds < 0.0) {
        log(op, "%s: X2Camera::CCStartExposure() exposure %f s not supported ", timeStamp(), seconds);
        return ERR_CMDFAILED;
    }
    const SubFrame sub = subFrame();
    if (!subFrameInsideChip(sub)) {
        log(op, "%s: X2Camera::CCStartExposure() sub-frame %d %d %d x %d outside the %d x %d chip ", timeStamp(),
            sub.x, sub.y, sub.width, sub.height, m_BinnedWidths[m_BinIndex], m_BinnedHeights[m_BinIndex]);
        return ERR_CMDFAILED;
    }
    zorvex_handle* handle = m_CamHandle.load();
    if (seconds != m_ExposureSeconds) {  // NaN on either side counts as a change
        m_ExposureSeconds = seconds;
        const double microseconds = seconds * MICROSECONDS;
        m_Api.SetZORVEXParam(handle, CONTROL_EXPOSETIME,
                             withinReportedRange(m_Api, handle, CONTROL_EXPOSETIME, microseconds));
    }
    if (m_Gain != m_LastGain) {
        m_LastGain = m_Gain;
        m_Api.SetZORVEXParam(handle, CONTROL_GAIN, m_Gain);
    }
    if (m_Offset != m_LastOffset) {
        m_LastOffset = m_Offset;
        m_Api.SetZORVEXParam(handle, CONTROL_OFFSET, m_Offset);
    }
    if (m_Speed != m_LastSpeed) {
        if (m_HasSpeed && (m_Speed == SPEED_HIGHER_QUALITY || m_Speed == SPEED_FASTER_DOWNLOAD)) {
            m_Api.SetZORVEXParam(handle, CONTROL_SPEED, m_Speed);
        }
        m_LastSpeed = m_Speed;
    }
    if (m_UsbTraffic != m_LastUsbTraffic) {
        m_LastUsbTraffic = m_UsbTraffic;
        m_Api.SetZORVEXParam(handle, CONTROL_USBTRAFFIC, m_UsbTraffic);
    }
    const uint32_t bin = static_cast<uint32_t>(m_BinValues[m_BinIndex]);
    m_Api.SetZORVEXBinMode(handle, bin, bin);
    // A rotating camera reads the transposed region; the readout turns it back.
    if (rotationInForce()) {
        m_Api.SetZORVEXResolution(handle, uint32_t(sub.y), uint32_t(sub.x), uint32_t(sub.height),
                                  uint32_t(sub.width));
    } else {
        m_Api.SetZORVEXResolution(handle, uint32_t(sub.x), uint32_t(sub.y), uint32_t(sub.width),
                                  uint32_t(sub.height));
    }
    if (m_Api.ExpZORVEXSingleFrame(handle) == ZORVEX_ERROR) {
        log(op, "%s: X2Camera::CCStartExposure() ExpZORVEXSingleFrame() error ", timeStamp());
        return ERR_CMDFAILED;
    }
    m_ExposureStart = performanceCounter().count();
    m_Exposing = true;
    return 0;
}

int X2Camera::CCGetExtendedValueCount(int, int, int& count) {
    count = m_HasSpeed ? 2 : 0;
    return 0;
}

int X2Camera::CCGetExtendedValueName(int, int, int index, HostString& name) {
    name.setText(index == SPEED_HIGHER_QUALITY ? "Higher Quality" : "Faster Download");
    return 0;
}

// The adapter's own clock decides; the camera is not asked.
int X2Camera::CCIsExposureFinished(int, int, bool& complete) {
    HostLock lock(m_pMutex);
    if (!m_Linked) return ERR_NOLINK;
    const int64_t ticks = performanceCounter().count() - m_ExposureStart;
    const float elapsed = static_cast<float>(double(ticks) / double(m_PerfFrequency));
    complete = elapsed > m_ExposureSeconds;
    return 0;
}

// A readout holds the host mutex while it waits for the frame, so the cancel
// goes out before this takes the mutex: otherwise the abort would wait for
// the very readout it is meant to end.
int X2Camera::CCEndExposure(int, int, bool aborted, bool) {
    zorvex_handle* handle = m_CamHandle.load();
    if (aborted && handle != nullptr) {
        log("CCEndExposure", "%s: X2Camera::CCEndExposure() was aborted... ", timeStamp());
        m_Api.CancelZORVEXExposingAndReadout(handle);
    }
    HostLock lock(m_pMutex);
    if (!m_Linked) return ERR_NOLINK;
    if (aborted) m_Exposing = false;
    return 0;
}

int X2Camera::CCReadoutImage(int, int, int width, int height, int rowBytes, void* dest) {
    HostLock lock(m_pMutex);
    OperationLog logged(*this, "CCReadoutImage");
    const char* op = "CCReadoutImage";
    if (!m_Linked) {
        log(op, "  ERR_NOLINK ");
        return ERR_NOLINK;
    }
    if (dest == nullptr || m_pImageBuffer == nullptr) {
        log(op, "%s: X2Camera::CCReadoutImage() no buffer: ERR_CMDFAILED, end... ", timeStamp());
        return ERR_CMDFAILED;
    }
    const SubFrame sub = subFrame();
    uint32_t frameWidth = uint32_t(sub.width), frameHeight = uint32_t(sub.height), bits = m_Bpp, channels = 1;
    log(op, "%s: X2Camera::CCReadoutImage() request: %u x %u x %u x %u. ", timeStamp(), frameWidth, frameHeight,
        bits, channels);
    const uint32_t result = m_Api.GetZORVEXSingleFrame(m_CamHandle.load(), &frameWidth, &frameHeight, &bits,
                                                       &channels, m_pImageBuffer);
    log(op, "%s: X2Camera::CCReadoutImage() result : %u x %u x %u x %u %d. ", timeStamp(), frameWidth, frameHeight,
        bits, channels, m_BinnedWidth * m_BinnedHeight);
    if (result != 0) {
        log(op, "%s: X2Camera::CCReadoutImage() error: ERR_CMDFAILED, end... ", timeStamp());
        return ERR_CMDFAILED;
    }
    m_Exposing = false;
    return copyFrameToHost(sub, frameWidth, frameHeight, bits, height, rowBytes, dest);
}

// Every copy is bounded by the frame as delivered, the sub-frame the host
// set and the host's buffer (its height times its row length). A frame of
// another size than the sub-frame is copied where the two overlap; 8-bit
// samples are widened, since the host's buffer holds 16-bit samples.
int X2Camera::copyFrameToHost(const SubFrame& sub, uint32_t width, uint32_t height, uint32_t bits, int hostHeight,
                              int rowBytes, void* dest) {
    const char* op = "CCReadoutImage";
    const DeliveredFrame frame{m_pImageBuffer, m_ImageBufferBytes, width, height, bits};
    if (!frameFitsBuffer(frame)) {
        log(op, "%s: X2Camera::CCReadoutImage() frame %u x %u x %u does not fit the buffer ", timeStamp(), width,
            height, bits);
        return ERR_CMDFAILED;
    }
    const HostBuffer host{static_cast<uint8_t*>(dest),
                          hostHeight > 0 && rowBytes > 0 ? size_t(hostHeight) * size_t(rowBytes) : 0};
    const uint32_t subWidth = uint32_t(std::max(sub.width, 0));
    const uint32_t subHeight = uint32_t(std::max(sub.height, 0));
    if (rotationInForce()) {
        if (width != subHeight || height != subWidth) {
            log(op, "%s: X2Camera::CCReadoutImage() Rotate90 needs %u x %u, got %u x %u ", timeStamp(), subHeight,
                subWidth, width, height);
            return ERR_CMDFAILED;
        }
        log(op, "%s: X2Camera::CCReadoutImage() Rotate90 ", timeStamp());
        transposeFrame(frame, host);
        return 0;
    }
    if (width != subWidth || height != subHeight) {
        log(op, "%s: X2Camera::CCReadoutImage() got %u x %u for a %u x %u sub-frame ", timeStamp(), width, height,
            subWidth, subHeight);
        copyRows(frame, std::min(width, subWidth), std::min(height, subHeight), host, subWidth);
        return 0;
    }
    // A full frame and a sub-frame both arrive as packed rows of the
    // sub-frame's width.
    copySamples(frame, size_t(width) * height, host);
    return 0;
}

int X2Camera::CCReadoutLine(int, int, int, int, int, void*) {
    log("CCReadoutLine", "%s: X2Camera::CCReadoutLine() ", timeStamp());
    return 0;
}

int X2Camera::CCDumpLines(int, int, int, int) {
    log("CCDumpLines", "%s: X2Camera::CCDumpLines() ", timeStamp());
    return 0;
}

int X2Camera::CCSetImageProps(int, int, int, void*) {
    log("CCSetImageProps", "%s: X2Camera::CCSetImageProps() ", timeStamp());
    return 0;
}

void X2Camera::CCBeforeDownload(int, int) {
    log("CCBeforeDownload", "%s: X2Camera::CCBeforeDownload() ", timeStamp());
}

void X2Camera::CCAfterDownload(int, int) {
    log("CCAfterDownload", "%s: X2Camera::CCAfterDownload() ", timeStamp());
}

}  // namespace x2
