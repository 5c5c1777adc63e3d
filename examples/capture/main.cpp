// The capture demo: finds the cameras (--list describes them and stops),
// opens the first one or the one asked for, cools it when asked, takes a
// single exposure with the settings of the command line, saves it as FITS
// with a PNG preview beside it and prints its statistics; optionally takes
// live frames (on a camera that has live video) and reports their rate.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "Bayer.h"
#include "CameraSession.h"
#include "FitsFile.h"
#include "FrameStats.h"
#include "Options.h"
#include "Preview.h"
#include "zorvex.h"
#include "zorvex_sim.h"

namespace {

using namespace capture;

constexpr int MAX_LISTED = 8;  // the cameras a scan reports at most

int fail(const std::string& message) {
    std::fprintf(stderr, "zorvex_demo: %s\n", message.c_str());
    return EXIT_FAILED;
}

// Holds the library's device tables for the run.
struct Library {
    bool ready = InitZORVEXResource() == 0;
    ~Library() { ReleaseZORVEXResource(); }
};

// One line per camera: what it is, from its own answers. The camera is
// opened and initialised for them (some report another image, or no
// colour, before an init) and closed again.
void describe(const std::string& id) {
    char model[ZORVEX_ID_LENGTH] = "?";
    GetZORVEXModel(id.c_str(), model);
    zorvex_handle* handle = OpenZORVEX(id.c_str());
    if (handle == nullptr) {
        std::printf("     %s, does not open\n", model);
        return;
    }
    if (InitZORVEX(handle) != 0) {
        std::printf("     %s, does not initialise\n", model);
        CloseZORVEX(handle);
        return;
    }
    double chipw = 0, chiph = 0, pixelw = 0, pixelh = 0;
    uint32_t width = 0, height = 0, bpp = 0;
    GetZORVEXChipInfo(handle, &chipw, &chiph, &width, &height, &pixelw, &pixelh, &bpp);
    const uint32_t bayer = IsZORVEXControlAvailable(handle, CAM_BAYERTYPE);
    const std::string pattern = bayerPatternAt(bayer, 0, 0);
    const bool cooled = IsZORVEXControlAvailable(handle, CONTROL_COOLER) == 0;
    std::printf("     %s, %u x %u pixels of %.2f x %.2f um, %s, %s\n", model, width, height, pixelw, pixelh,
                pattern.empty() ? "mono" : ("colour " + pattern).c_str(), cooled ? "cooler" : "no cooler");
    CloseZORVEX(handle);
}

// Says why simulated cameras plugged are missing from the list.
void explainUnlisted(uint32_t found) {
    const uint32_t plugged = ZSIM_DeviceCount();
    if (plugged <= found) return;
    if (found >= uint32_t(MAX_LISTED)) {
        std::printf("%u simulated cameras plugged, %u listed: a scan reports at most %d cameras\n", plugged, found,
                    MAX_LISTED);
    } else {
        std::printf("%u simulated cameras plugged, %u listed: the scan dropped the others (a camera with the id "
                    "of one listed, or one it could not identify)\n",
                    plugged, found);
    }
}

// Lists what the scan found (described when `detailed`); the id to open:
// the one asked for by id or by its number in the list, else the first.
std::string chooseCamera(const std::string& wanted, bool detailed) {
    const uint32_t found = ScanZORVEX();
    std::printf("%u camera(s) found\n", found);
    std::vector<std::string> ids;
    for (int32_t i = 0; i < MAX_LISTED; ++i) {
        char id[ZORVEX_ID_LENGTH] = "";
        char model[ZORVEX_ID_LENGTH] = "?";
        if (GetZORVEXId(i, id) != 0) break;
        GetZORVEXModel(id, model);
        std::printf("  %d: %-32s %s\n", i, id, model);
        if (detailed) describe(id);
        ids.push_back(id);
    }
    explainUnlisted(found);
    if (wanted.empty()) return ids.empty() ? std::string() : ids.front();
    // Ids hold a '-', so plain digits can only be a number in the list.
    if (wanted.find_first_not_of("0123456789") == std::string::npos && wanted.size() < 4) {
        const size_t index = std::stoul(wanted);
        return index < ids.size() ? ids[index] : std::string();
    }
    return wanted;
}

// The frame rate on the wall clock, and on the library's clock when that
// runs faster (a simulated camera under ZORVEX_TIME_SCALE).
void reportRate(uint32_t frames, double seconds) {
    if (frames < 2 || seconds <= 0) {
        std::printf("live: %u frame(s)\n", frames);
        return;
    }
    const double fps = (frames - 1) / seconds;
    std::printf("live: %u frames, %.1f frames/s", frames, fps);
    const char* scaleText = std::getenv("ZORVEX_TIME_SCALE");
    const double scale = scaleText != nullptr ? std::atof(scaleText) : 1;
    if (scale > 1) std::printf(" (%.1f frames/s on the camera's clock, which runs %gx faster)", fps / scale, scale);
    std::printf("\n");
}

int run(const Options& options) {
    uint32_t year = 0, month = 0, day = 0, subday = 0;
    GetZORVEXSDKVersion(&year, &month, &day, &subday);
    char software[64];
    std::snprintf(software, sizeof software, "zorvex_demo, ZORVEX SDK %u.%u.%u.%u", year, month, day, subday);
    std::printf("ZORVEX SDK %u.%u.%u.%u, %u simulated device(s) plugged\n", year, month, day, subday,
                ZSIM_DeviceCount());
    Library library;
    if (!library.ready) return fail("the library could not set up its device tables");
    const std::string id = chooseCamera(options.camera, options.list);
    if (options.list) return 0;
    if (id.empty() && !options.camera.empty()) return fail("no camera number " + options.camera + " in the list");
    if (id.empty()) return fail("no camera found (ZORVEX_SIM=TYPE[:SERIAL],... plugs a simulated one)");

    std::string error;
    const std::unique_ptr<CameraSession> camera = CameraSession::open(id, error);
    if (!camera) return fail(error);
    std::printf("opened %s\n", id.c_str());
    if (!camera->setUp(options, error)) return fail(error);
    if (options.coolerTarget && !camera->coolTo(*options.coolerTarget, error)) return fail(error);

    cv::Mat frame;
    ExposureHeader header;
    if (!camera->singleExposure(frame, header, error)) return fail(error);
    header.software = software;
    const FrameStats s = statsOf(frame);
    std::printf("statistics: min %.0f  max %.0f  mean %.1f  median %.0f  std.dev. %.1f\n", s.min, s.max, s.mean,
                s.median, s.stddev);

    if (!writeFits(options.output, frame, header, error)) return fail(error);
    std::printf("saved %s\n", options.output.c_str());
    const std::string png = previewPathFor(options.output);
    try {
        if (!cv::imwrite(png, previewOf(frame, header.bayerPattern))) return fail("cannot write " + png);
    } catch (const cv::Exception& e) {
        return fail("cannot write " + png + ": " + e.what());
    }
    std::printf("preview %s%s\n", png.c_str(), header.bayerPattern.empty() ? "" : " (debayered)");

    if (options.liveFrames > 0 && !camera->hasLiveVideo()) {
        std::printf("live: skipped, the camera has no live video\n");
    } else if (options.liveFrames > 0) {
        double seconds = 0;
        if (!camera->liveFrames(options.liveFrames, seconds, error)) return fail(error);
        reportRate(options.liveFrames, seconds);
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "zorvex_demo: %s\nTry '%s --help'.\n", error.c_str(), argv[0]);
        return EXIT_USAGE;
    }
    if (options.help) {
        std::fputs(usageText(argv[0], options).c_str(), stdout);
        return 0;
    }
    return run(options);
}
