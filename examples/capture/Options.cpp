#include "Options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace capture {

namespace {

bool parseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && *end == '\0' && std::isfinite(value);
}

bool parseCount(const std::string& text, uint32_t& value) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v > UINT32_MAX) return false;
    value = static_cast<uint32_t>(v);
    return true;
}

// "X,Y,W,H" with a non-empty size.
bool parseRegion(const std::string& text, Region& region) {
    uint32_t parts[4];
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t comma = text.find(',', start);
        const bool last = i == 3;
        if (last != (comma == std::string::npos)) return false;
        if (!parseCount(text.substr(start, last ? std::string::npos : comma - start), parts[i])) return false;
        start = comma + 1;
    }
    if (parts[2] == 0 || parts[3] == 0) return false;
    region = {parts[0], parts[1], parts[2], parts[3]};
    return true;
}

struct Option {
    const char* longName;
    char shortName;
    // Takes the option's value; false when the value is not acceptable.
    std::function<bool(const std::string&)> take;  // null for a flag
    const char* expects;
    bool* flag = nullptr;  // what a flag sets; none for --help, which ends the parse
};

}  // namespace

bool parseOptions(int argc, char* const argv[], Options& o, std::string& error) {
    const std::vector<Option> table = {
        {"exposure", 'e',
         [&](const std::string& v) { return parseNumber(v, o.exposureSeconds) && o.exposureSeconds > 0; },
         "a positive number of seconds"},
        {"gain", 'g', [&](const std::string& v) { double g; return parseNumber(v, g) && (o.gain = g, true); },
         "a number"},
        {"offset", 'o', [&](const std::string& v) { double f; return parseNumber(v, f) && (o.offset = f, true); },
         "a number"},
        {"bin", 'b', [&](const std::string& v) { return parseCount(v, o.bin) && o.bin >= 1 && o.bin <= MAX_BIN; },
         "1, 2, 3 or 4"},
        {"region", 'r', [&](const std::string& v) { Region r; return parseRegion(v, r) && (o.region = r, true); },
         "X,Y,WIDTH,HEIGHT with a non-zero size"},
        {"bits", 'd', [&](const std::string& v) { return parseCount(v, o.bits) && (o.bits == 8 || o.bits == 16); },
         "8 or 16"},
        {"output", 'f', [&](const std::string& v) { return !v.empty() && (o.output = v, true); }, "a file name"},
        {"camera", 'c', [&](const std::string& v) { return !v.empty() && (o.camera = v, true); },
         "a camera id or its number in the list"},
        {"live", 'l', [&](const std::string& v) { return parseCount(v, o.liveFrames); }, "a number of frames"},
        {"cooler", 't',
         [&](const std::string& v) { double t; return parseNumber(v, t) && (o.coolerTarget = t, true); },
         "a temperature in degrees C"},
        {"timeout", 'w',
         [&](const std::string& v) {
             double s;
             const bool taken = parseNumber(v, s) && s >= 0.001 && s <= MAX_FRAME_LIMIT_SECONDS;
             if (taken) o.frameLimitSeconds = s;
             return taken;
         },
         "a number of seconds from 0.001 to 4000000"},
        {"list", 'L', nullptr, nullptr, &o.list},
        {"gps", 'G', nullptr, nullptr, &o.gps},
        {"help", 'h', nullptr, nullptr},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const Option* found = nullptr;
        std::string value;
        bool inlineValue = false;
        if (arg.rfind("--", 0) == 0 && arg.size() > 2) {
            const size_t eq = arg.find('=');
            const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            for (const Option& opt : table)
                if (name == opt.longName) found = &opt;
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                inlineValue = true;
            }
        } else if (arg.size() == 2 && arg[0] == '-') {
            for (const Option& opt : table)
                if (arg[1] == opt.shortName) found = &opt;
        }
        if (found == nullptr) {
            error = "unknown option '" + arg + "'";
            return false;
        }
        if (!found->take) {
            if (inlineValue) {
                error = "option '--" + std::string(found->longName) + "' takes no value";
                return false;
            }
            if (found->flag != nullptr) {
                *found->flag = true;
                continue;
            }
            o.help = true;
            return true;
        }
        if (!inlineValue) {
            if (i + 1 >= argc) {
                error = "option '" + arg + "' needs " + found->expects;
                return false;
            }
            value = argv[++i];
        }
        if (!found->take(value)) {
            error = "option '--" + std::string(found->longName) + "' needs " + found->expects + ", not '" + value +
                    "'";
            return false;
        }
    }
    return true;
}

namespace {

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// What a variable of the library's environment holds here.
std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return "unset";
    return *value == '\0' ? "set but empty" : std::string("'") + value + "'";
}

}  // namespace

std::string usageText(const char* program, const Options& d) {
    const std::string region = d.region ? std::to_string(d.region->x) + "," + std::to_string(d.region->y) + "," +
                                              std::to_string(d.region->width) + "," + std::to_string(d.region->height)
                                        : "whole frame";
    return std::string("Usage: ") + program +
           " [options]\n"
           "\n"
           "Finds the cameras on the bus, opens the first one (or --camera), takes one\n"
           "single exposure and saves it as a FITS file with a PNG preview beside it\n"
           "(debayered for a colour sensor, stretched to 8 bits). Prints the frame's\n"
           "statistics; --live then takes live frames and reports the frame rate.\n"
           "\n"
           "Options (defaults as given here):\n"
           "  -e, --exposure S       exposure time in seconds (default " + number(d.exposureSeconds) + ")\n"
           "  -g, --gain N           sensor gain (default " + (d.gain ? number(*d.gain) : "the camera's") + ")\n"
           "  -o, --offset N         black-level offset (default " + (d.offset ? number(*d.offset) : "the camera's") + ")\n"
           "  -b, --bin N            binning N x N, 1 to 4 as the camera offers it (default " +
           std::to_string(d.bin) + ")\n"
           "  -r, --region X,Y,W,H   region of interest in binned pixels (default " + region + ")\n"
           "  -d, --bits N           8 or 16 bits per sample (default " +
           (d.bits != 0 ? std::to_string(d.bits) : "16 where the camera offers it, else 8") + ")\n"
           "  -f, --output FILE      FITS file to write (default " + d.output + "); the PNG\n"
           "                         preview goes beside it with the extension .png\n"
           "  -c, --camera ID|N      open the camera with this id, or number N of --list\n"
           "                         (default " + (d.camera.empty() ? "the first one" : d.camera) + ")\n"
           "  -t, --cooler TEMP      cool to TEMP degrees C (within the camera's range) and wait\n"
           "                         until the sensor is within 1 degree of it (or a time limit)\n"
           "                         before exposing (default " +
           (d.coolerTarget ? number(*d.coolerTarget) : "cooler left alone") + ")\n"
           "  -l, --live N           after the exposure, take N live frames and report the rate;\n"
           "                         skipped on a camera without live video (default " +
           std::to_string(d.liveFrames) + ")\n"
           "  -w, --timeout S        wait up to S seconds of the camera's clock for the frame after\n"
           "                         the exposure (default " +
           (d.frameLimitSeconds ? number(*d.frameLimitSeconds) : "60, the library's") + ")\n"
           "  -G, --gps              time-stamp the frame with the camera's GPS receiver: DATE-OBS\n"
           "                         is then its start of the exposure (the stamp overlays the\n"
           "                         frame's first bytes)\n"
           "  -L, --list             list the cameras found (model, sensor, pixel size, colour or\n"
           "                         mono, cooler) and stop without exposing\n"
           "  -h, --help             show this text\n"
           "\n"
           "Without hardware, ZORVEX_SIM=TYPE[:SERIAL],... plugs simulated cameras (here " +
           environmentValue("ZORVEX_SIM") + ") and ZORVEX_TIME_SCALE=N runs the library's clock\n"
           "N times faster (here " + environmentValue("ZORVEX_TIME_SCALE") + ").\n"
           "\n"
           "Exit status: 0 done, 1 the camera or a file failed, 2 a bad option.\n";
}

}  // namespace capture
