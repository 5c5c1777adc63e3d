#include "FitsFile.h"

#include <fitsio.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace capture {

namespace {

// Collects the first failure of a series of cfitsio calls, which all skip
// their work once `status` is set.
class Fits {
public:
    ~Fits() {
        int ignored = 0;
        if (file != nullptr) fits_close_file(file, &ignored);
    }

    std::string message() const {
        char text[FLEN_STATUS] = {};
        fits_get_errstatus(status, text);
        return text;
    }

    bool close() {
        fits_close_file(file, &status);
        file = nullptr;
        return status == 0;
    }

    void key(const char* name, double value, const char* comment) {
        fits_update_key(file, TDOUBLE, name, &value, comment, &status);
    }
    void key(const char* name, long value, const char* comment) {
        fits_update_key(file, TLONG, name, &value, comment, &status);
    }
    void key(const char* name, const std::string& value, const char* comment) {
        fits_update_key(file, TSTRING, name, const_cast<char*>(value.c_str()), comment, &status);
    }

    fitsfile* file = nullptr;
    int status = 0;
};

}  // namespace

bool writeFits(const std::string& path, const cv::Mat& image, const ExposureHeader& h, std::string& error) {
    const bool wide = image.depth() == CV_16U;
    if (image.channels() != 1 || (!wide && image.depth() != CV_8U) || image.empty()) {
        error = "only one-channel 8- or 16-bit frames can be saved";
        return false;
    }
    // Written beside the target and renamed over it once complete, so a
    // failed write leaves an earlier file of that name as it was. The
    // disk-file form takes the name as it is: no cfitsio filename syntax
    // (brackets, '!', URL prefixes) is read into a user's file name.
    const std::string partial = path + ".part";
    std::remove(partial.c_str());
    Fits f;
    fits_create_diskfile(&f.file, partial.c_str(), &f.status);
    long axes[2] = {image.cols, image.rows};
    fits_create_img(f.file, wide ? USHORT_IMG : BYTE_IMG, 2, axes, &f.status);

    f.key("EXPTIME", h.exposureSeconds, "exposure time [s]");
    if (h.gain) f.key("GAIN", *h.gain, "sensor gain setting");
    if (h.offset) f.key("OFFSET", *h.offset, "black-level offset setting");
    f.key("XBINNING", long(h.bin), "binning factor in x");
    f.key("YBINNING", long(h.bin), "binning factor in y");
    f.key("XORGSUBF", long(h.originX), "region start x [binned pixels]");
    f.key("YORGSUBF", long(h.originY), "region start y [binned pixels]");
    f.key("DATE-OBS", h.dateObs, "UTC start of the exposure");
    f.key("IMAGETYP", h.imageType, "type of image");
    if (h.pixelWidth) f.key("XPIXSZ", *h.pixelWidth, "pixel width incl. binning [um]");
    if (h.pixelHeight) f.key("YPIXSZ", *h.pixelHeight, "pixel height incl. binning [um]");
    if (h.temperature) f.key("CCD-TEMP", *h.temperature, "sensor temperature [C]");
    if (h.setTemperature) f.key("SET-TEMP", *h.setTemperature, "cooler set-point [C]");
    if (!h.bayerPattern.empty()) f.key("BAYERPAT", h.bayerPattern, "colour filter pattern from the top-left pixel");
    f.key("ROWORDER", std::string("TOP-DOWN"), "first row is the top of the frame");
    f.key("INSTRUME", h.camera, "camera model");
    if (!h.cameraId.empty()) f.key("CAMERAID", h.cameraId, "camera id");
    if (!h.software.empty()) f.key("SWCREATE", h.software, "software that wrote the file");
    fits_write_date(f.file, &f.status);

    const long count = long(image.total());
    if (wide) {
        const cv::Mat_<uint16_t> samples = image.isContinuous() ? image : image.clone();
        fits_write_img(f.file, TUSHORT, 1, count, const_cast<uint16_t*>(samples[0]), &f.status);
    } else {
        const cv::Mat_<uint8_t> samples = image.isContinuous() ? image : image.clone();
        fits_write_img(f.file, TBYTE, 1, count, const_cast<uint8_t*>(samples[0]), &f.status);
    }
    fits_write_chksum(f.file, &f.status);  // readers can prove the file whole
    if (f.status == 0 && f.close()) {
        if (std::rename(partial.c_str(), path.c_str()) == 0) return true;
        error = "cannot write " + path + ": " + std::strerror(errno);
    } else {
        error = "cannot write " + path + ": " + f.message();
    }
    std::remove(partial.c_str());
    return false;
}

}  // namespace capture
