#include "CameraSession.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "Bayer.h"
#include "ExposureStart.h"

namespace capture {

namespace {

using Clock = std::chrono::steady_clock;

// How long the demo waits, in real time, for what the camera should have
// done long before: a stuck camera ends the run instead of hanging it.
constexpr std::chrono::seconds PATIENCE{120};
constexpr std::chrono::milliseconds POLL{20};

// How much faster the library's clock runs than the wall clock (a simulated
// camera under ZORVEX_TIME_SCALE); 1 on real hardware.
double timeScale() {
    const char* text = std::getenv("ZORVEX_TIME_SCALE");
    const double scale = text != nullptr ? std::atof(text) : 1;
    return scale > 0 ? scale : 1;
}

std::string utcAt(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
    std::tm t{};
    gmtime_r(&seconds, &t);
    char text[48];
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &t);
    std::snprintf(text + length, sizeof text - length, ".%03d", int(ms));
    return text;
}

// The start of the exposure in the GPS time stamp that overlays the first
// bytes of a frame: a flag byte, then big-endian seconds (4 bytes) and
// microseconds (3 bytes), 17 bytes into the stamp. None when the receiver
// had no fix (flag 0).
std::optional<std::chrono::system_clock::time_point> gpsStart(const std::vector<uint8_t>& frame) {
    constexpr size_t START = 17, END = START + 8;
    if (frame.size() < END || frame[START] == 0) return std::nullopt;
    uint32_t seconds = 0, microseconds = 0;
    for (size_t i = START + 1; i < START + 5; ++i) seconds = seconds << 8 | frame[i];
    for (size_t i = START + 5; i < END; ++i) microseconds = microseconds << 8 | frame[i];
    return std::chrono::system_clock::from_time_t(std::time_t(seconds)) + std::chrono::microseconds(microseconds);
}

// The cooler may take minutes to settle; after this (on the camera's clock)
// the demo exposes at whatever temperature the sensor has reached.
constexpr double COOLER_LIMIT_SECONDS = 600;
constexpr double COOLER_SETTLED = 1.0;  // degrees C from the target
constexpr double COOLER_POWER_FULL = 255;

// One progress line: rewritten in place on a terminal, one line per change
// otherwise (a log keeps every step).
class ProgressLine {
public:
    ProgressLine() : terminal(isatty(STDOUT_FILENO) != 0) {}
    void show(const std::string& text) {
        if (text == last) return;
        last = text;
        std::printf(terminal ? "\r%-40s" : "%s\n", text.c_str());
        std::fflush(stdout);
    }
    void done(const std::string& text) {
        std::printf(terminal ? "\r%-40s\n" : "%s\n", text.c_str());
        std::fflush(stdout);
    }

private:
    bool terminal;
    std::string last;
};

}  // namespace

std::unique_ptr<CameraSession> CameraSession::open(const std::string& id, std::string& error) {
    zorvex_handle* handle = OpenZORVEX(id.c_str());
    if (handle == nullptr) {
        error = "cannot open camera '" + id + "'";
        return nullptr;
    }
    char model[ZORVEX_ID_LENGTH] = "";
    GetZORVEXModel(id.c_str(), model);
    std::unique_ptr<CameraSession> session(new CameraSession(handle, id, model));
    if (InitZORVEX(handle) != 0) {
        error = "camera '" + id + "' opened but did not initialise";
        return nullptr;
    }
    return session;
}

CameraSession::CameraSession(zorvex_handle* h, std::string i, std::string m)
    : handle(h), id(std::move(i)), model(std::move(m)) {}

CameraSession::~CameraSession() { CloseZORVEX(handle); }

bool CameraSession::setControl(uint32_t control, double value, const char* name, double scale,
                               std::string& error) {
    if (IsZORVEXControlAvailable(handle, control) != 0) {
        error = std::string("the camera has no ") + name + " setting";
        return false;
    }
    double min = 0, max = 0, step = 0;
    const bool ranged = GetZORVEXParamMinMaxStep(handle, control, &min, &max, &step) == 0;
    if ((ranged && (value * scale < min || value * scale > max)) || SetZORVEXParam(handle, control, value * scale) != 0) {
        char text[160];
        std::snprintf(text, sizeof text, "the camera refused %s %g", name, value);
        error = text;
        if (ranged) {
            std::snprintf(text, sizeof text, " (it takes %g to %g)", min / scale, max / scale);
            error += text;
        }
        return false;
    }
    return true;
}

std::optional<double> CameraSession::reading(uint32_t control) const {
    if (IsZORVEXControlAvailable(handle, control) != 0) return std::nullopt;
    const double value = GetZORVEXParam(handle, control);
    if (value == ZORVEX_PARAM_UNSUPPORTED) return std::nullopt;
    return value;
}

// A camera without a temperature sensor has no reading worth a header key.
// The library answers 0.0 for a camera it lost, so 0.0 cannot be told from
// a read that failed (a camera that never reads its sensor answers it too):
// it is left out with the other answers that are no reading.
std::optional<double> CameraSession::sensorTemperature() const {
    std::optional<double> value;
    if (IsZORVEXControlAvailable(handle, CAM_SENSORTEMP) == 0) {
        value = reading(CAM_SENSORTEMP);
    } else if (IsZORVEXControlAvailable(handle, CONTROL_COOLER) == 0) {
        value = reading(CONTROL_COOLTEMP);
    }
    if (value && (!std::isfinite(*value) || *value == 0.0)) return std::nullopt;
    return value;
}

// 16 bits where the camera offers them, else 8 where it does; 0 (its own
// depth, left alone) for a camera that offers neither.
uint32_t CameraSession::offeredBits() const {
    if (IsZORVEXControlAvailable(handle, CAM_BITS16) == 0) return 16;
    return IsZORVEXControlAvailable(handle, CAM_BITS8) == 0 ? 8 : 0;
}

bool CameraSession::hasLiveVideo() const { return IsZORVEXControlAvailable(handle, CAM_LIVEFRAME) == 0; }

bool CameraSession::coolTo(double target, std::string& error) {
    if (IsZORVEXControlAvailable(handle, CONTROL_COOLER) != 0) {
        error = "the camera has no cooler";
        return false;
    }
    // A target the cooler cannot reach would only wait out the time limit.
    double lowest = 0, highest = 0, step = 0;
    if (GetZORVEXParamMinMaxStep(handle, CONTROL_COOLER, &lowest, &highest, &step) == 0 &&
        (target < lowest || target > highest)) {
        char text[128];
        std::snprintf(text, sizeof text, "the camera's cooler takes targets from %g to %g C, not %g", lowest, highest,
                      target);
        error = text;
        return false;
    }
    if (ControlZORVEXTemp(handle, target) != 0) {
        error = "the camera refused the cooler target " + std::to_string(target);
        return false;
    }
    setPoint = target;
    ProgressLine progress;
    const auto limit = Clock::now() + std::chrono::duration<double>(COOLER_LIMIT_SECONDS / timeScale());
    for (;;) {
        const std::optional<double> temperature = reading(CONTROL_COOLTEMP);
        const double power = reading(CONTROL_COOLPWM).value_or(0);
        char text[96];
        std::snprintf(text, sizeof text, "cooling to %.1f C: sensor %.1f C, power %.0f%%", target,
                      temperature.value_or(NAN), 100 * power / COOLER_POWER_FULL);
        const bool settled = temperature && std::fabs(*temperature - target) <= COOLER_SETTLED;
        if (settled || Clock::now() >= limit) {
            progress.done(std::string(text) + (settled ? ", settled" : ", time limit reached"));
            return true;
        }
        progress.show(text);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        ControlZORVEXTemp(handle, target);  // the step older cameras need on every call
    }
}

bool CameraSession::readImage(std::string& error) {
    double chipw = 0, chiph = 0, pixelw = 0, pixelh = 0;
    uint32_t imagew = 0, imageh = 0, bpp = 0;
    if (GetZORVEXChipInfo(handle, &chipw, &chiph, &imagew, &imageh, &pixelw, &pixelh, &bpp) != 0) {
        error = "the camera does not report its sensor size";
        return false;
    }
    if (pixelw > 0) pixelWidth = pixelw;
    if (pixelh > 0) pixelHeight = pixelh;
    imageWidth = imagew;
    imageHeight = imageh;
    if (wholeImage) settings.region = Region{0, 0, imagew / settings.bin, imageh / settings.bin};
    return true;
}

bool CameraSession::setUp(const Options& o, std::string& error) {
    settings = o;
    wholeImage = !o.region;
    if (!readImage(error)) return false;
    SetZORVEXStreamMode(handle, ZORVEX_STREAM_SINGLE);
    if (!applySettings(error)) return false;
    if (o.frameLimitSeconds) {
        frameLimitMs = uint32_t(std::lround(*o.frameLimitSeconds * 1000));
        SetZORVEXSingleFrameTimeOut(handle, frameLimitMs);
    }
    buffer.assign(GetZORVEXMemLength(handle), 0);
    return true;
}

// The whole image at bin n is the image divided by n, margins included. A
// camera that reads a bin mode in a shape of its own refuses that and takes
// only the picture it reports after the bin (ZRVK27 reads 4960 x 560 at
// 4 x 4). The reported area does not come first: where the picture carries
// margins it is the light-sensitive part alone.
bool CameraSession::setWholeImage() {
    Region& r = *settings.region;
    r = Region{0, 0, imageWidth / settings.bin, imageHeight / settings.bin};
    if (SetZORVEXResolution(handle, r.x, r.y, r.width, r.height) == 0) return true;
    uint32_t x = 0, y = 0, width = 0, height = 0;
    if (GetZORVEXEffectiveArea(handle, &x, &y, &width, &height) != 0 || width == 0 || height == 0 ||
        SetZORVEXResolution(handle, x, y, width, height) != 0) {
        return false;
    }
    r = Region{x, y, width, height};
    return true;
}

bool CameraSession::applySettings(std::string& error) {
    const Options& o = settings;
    const Region& r = *settings.region;
    if (bayerPatternAt(IsZORVEXControlAvailable(handle, CAM_BAYERTYPE), 0, 0) != "")
        SetZORVEXDebayerOnOff(handle, 0);  // the FITS file keeps the raw mosaic
    char text[160];
    const uint32_t bits = o.bits != 0 ? o.bits : offeredBits();
    if (bits != 0 && SetZORVEXBitsMode(handle, bits) != 0) {
        std::snprintf(text, sizeof text, "the camera refused %u bits per sample", bits);
        error = text;
        return false;
    }
    // A camera may take a mode it lacks as 1x1: only an offered mode is asked for.
    std::string offered;
    for (uint32_t n = 1; n <= MAX_BIN; ++n) {
        if (IsZORVEXControlAvailable(handle, CAM_BIN1X1MODE + n - 1) != 0) continue;
        offered += (offered.empty() ? "" : ", ") + std::to_string(n) + "x" + std::to_string(n);
    }
    if (IsZORVEXControlAvailable(handle, CAM_BIN1X1MODE + o.bin - 1) != 0) {
        std::snprintf(text, sizeof text, "the camera does not bin %ux%u (it offers %s)", o.bin, o.bin,
                      offered.empty() ? "no binning" : offered.c_str());
        error = text;
        return false;
    }
    if (SetZORVEXBinMode(handle, o.bin, o.bin) != 0) {
        std::snprintf(text, sizeof text, "the camera refused binning %ux%u", o.bin, o.bin);
        error = text;
        return false;
    }
    if (wholeImage ? !setWholeImage() : SetZORVEXResolution(handle, r.x, r.y, r.width, r.height) != 0) {
        std::snprintf(text, sizeof text, "the camera refused the region %u,%u,%u,%u (its binned frame is %u x %u)",
                      r.x, r.y, r.width, r.height, imageWidth / o.bin, imageHeight / o.bin);
        error = text;
        return false;
    }
    if (o.gps && (IsZORVEXControlAvailable(handle, CAM_GPSON) != 0 || SetZORVEXParam(handle, CAM_GPSON, 1) != 0)) {
        error = "the camera has no GPS receiver";
        return false;
    }
    if (!setControl(CONTROL_EXPOSETIME, o.exposureSeconds, "exposure", 1e6, error)) return false;
    if (o.gain && !setControl(CONTROL_GAIN, *o.gain, "gain", 1, error)) return false;
    return !o.offset || setControl(CONTROL_OFFSET, *o.offset, "offset", 1, error);
}

bool CameraSession::frameFromBuffer(uint32_t width, uint32_t height, uint32_t bpp, uint32_t channels,
                                    cv::Mat& frame, std::string& error) const {
    const size_t bytes = size_t(width) * height * (bpp / 8);
    if (channels != 1 || (bpp != 8 && bpp != 16) || width == 0 || height == 0 || bytes > buffer.size()) {
        char text[128];
        std::snprintf(text, sizeof text, "the camera delivered an unexpected frame: %u x %u, %u bits, %u channel(s)",
                      width, height, bpp, channels);
        error = text;
        return false;
    }
    if (bpp == 8) {
        frame = cv::Mat(int(height), int(width), CV_8UC1, const_cast<uint8_t*>(buffer.data())).clone();
        return true;
    }
    // Samples arrive little-endian whatever the host's order.
    frame.create(int(height), int(width), CV_16UC1);
    for (uint32_t y = 0; y < height; ++y) {
        uint16_t* row = frame.ptr<uint16_t>(int(y));
        const uint8_t* in = buffer.data() + size_t(y) * width * 2;
        for (uint32_t x = 0; x < width; ++x) row[x] = uint16_t(in[2 * x] | in[2 * x + 1] << 8);
    }
    return true;
}

// The read waits at most the limit from the end of the exposure, on the
// library's clock: a read that failed after so long ran out of time.
bool CameraSession::missedLimit(Clock::duration waited) const {
    return std::chrono::duration<double>(waited).count() * timeScale() >= frameLimitMs / 1000.0;
}

std::string CameraSession::frameLimitText() const {
    const double seconds = frameLimitMs / 1000.0;
    char text[192];
    if (timeScale() > 1) {
        std::snprintf(text, sizeof text,
                      "no frame within the %g s limit (%g s of real time at ZORVEX_TIME_SCALE=%g); --timeout S "
                      "raises it",
                      seconds, seconds / timeScale(), timeScale());
    } else {
        std::snprintf(text, sizeof text, "no frame within the %g s limit; --timeout S raises it", seconds);
    }
    return text;
}

bool CameraSession::singleExposure(cv::Mat& frame, ExposureHeader& header, std::string& error) {
    header = ExposureHeader{};
    header.camera = model;
    header.cameraId = id;
    // The exposure ends no earlier than this: the camera starts it inside the call.
    const auto exposureEnd = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                std::chrono::duration<double>(settings.exposureSeconds / timeScale()));
    const uint32_t started = ExpZORVEXSingleFrame(handle);
    const auto startedAt = std::chrono::system_clock::now();
    if (started != 0 && started != ZORVEX_READ_DIRECTLY) {
        error = "the camera did not start the exposure";
        return false;
    }
    // The library counts the remaining exposure (in percent) for longer
    // exposures only; shorter ones go straight to the readout line.
    ProgressLine progress;
    const auto deadline = Clock::now() + PATIENCE + std::chrono::duration<double>(settings.exposureSeconds);
    for (uint32_t left; (left = GetZORVEXExposureRemaining(handle)) != 0 && Clock::now() < deadline;) {
        char text[64];
        std::snprintf(text, sizeof text, "exposing: %.1f s left", settings.exposureSeconds * left / 100);
        progress.show(text);
        std::this_thread::sleep_for(POLL);
    }
    progress.show("reading out ...");
    uint32_t width = 0, height = 0, bpp = 0, channels = 0;
    const auto readFrom = std::max(Clock::now(), exposureEnd);
    if (GetZORVEXSingleFrame(handle, &width, &height, &bpp, &channels, buffer.data()) != 0) {
        progress.done("reading out: failed");
        error = missedLimit(Clock::now() - readFrom) ? frameLimitText() : "the camera delivered no frame";
        return false;
    }
    header.exposureSeconds = GetZORVEXParam(handle, CONTROL_EXPOSETIME) / 1e6;
    const std::optional<std::chrono::system_clock::time_point> stamped =
        settings.gps ? gpsStart(buffer) : std::nullopt;
    header.dateObs = utcAt(stamped ? *stamped
                                   : deliveredFrameStart(startedAt, std::chrono::system_clock::now(),
                                                         header.exposureSeconds / timeScale(),
                                                         started == ZORVEX_READ_DIRECTLY));
    char text[96];
    std::snprintf(text, sizeof text, "read out: %u x %u, %u bits", width, height, bpp);
    progress.done(text);
    if (!frameFromBuffer(width, height, bpp, channels, frame, error)) return false;

    header.gain = reading(CONTROL_GAIN);
    header.offset = reading(CONTROL_OFFSET);
    header.temperature = sensorTemperature();
    header.setTemperature = setPoint;
    if (pixelWidth) header.pixelWidth = *pixelWidth * settings.bin;
    if (pixelHeight) header.pixelHeight = *pixelHeight * settings.bin;
    header.bin = settings.bin;
    header.originX = settings.region->x;
    header.originY = settings.region->y;
    // A binned block sums all four colours of a cell: no mosaic is left.
    if (settings.bin == 1)
        header.bayerPattern =
            bayerPatternAt(IsZORVEXControlAvailable(handle, CAM_BAYERTYPE), settings.region->x, settings.region->y);
    return true;
}

bool CameraSession::liveFrames(uint32_t count, double& seconds, std::string& error) {
    // Some cameras take a stream mode only when initialised, and an init
    // leaves the whole image at bin 1: the settings follow it again. The
    // image is now the live one, smaller than the single frames' on some
    // cameras: the whole image is that one.
    SetZORVEXStreamMode(handle, ZORVEX_STREAM_LIVE);
    if (InitZORVEX(handle) != 0) {
        error = "the camera did not initialise for live video";
        return false;
    }
    if (!readImage(error) || !applySettings(error)) return false;
    if (BeginZORVEXLive(handle) != 0) {
        error = "the camera did not start live video";
        return false;
    }
    const auto deadline = Clock::now() + PATIENCE;
    Clock::time_point first, last;
    uint32_t got = 0;
    while (got < count && Clock::now() < deadline) {
        uint32_t width = 0, height = 0, bpp = 0, channels = 0;
        if (GetZORVEXLiveFrame(handle, &width, &height, &bpp, &channels, buffer.data()) != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        last = Clock::now();
        if (got++ == 0) first = last;
    }
    StopZORVEXLive(handle);
    seconds = std::chrono::duration<double>(last - first).count();
    if (got < count) {
        char text[96];
        std::snprintf(text, sizeof text, "live video delivered %u of %u frames", got, count);
        error = text;
        return false;
    }
    return true;
}

}  // namespace capture
