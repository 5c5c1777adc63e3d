// The accessory exports answered from the camera object itself (chip
// description, PID coefficients, type code, debayer switch, display
// conversions), the log lines written on every path, and the exports that
// do nothing.
#include <cmath>
#include <cstring>
#include <vector>

#include "tests/accessory/AccessoryFixture.h"

namespace {

using namespace accessorytest;

using CameraObject = AccessoryFixture;

TEST_F(CameraObject, ChipDescription) {
    qcam->ccdchipw = 13.2;
    qcam->ccdchiph = 8.8;
    qcam->ccdimagew = 4096;
    qcam->ccdimageh = 2160;
    qcam->ccdpixelw = qcam->ccdpixelh = 3.2;
    qcam->cambits = 16;
    qcam->onlyStartX = 4, qcam->onlyStartY = 8, qcam->onlySizeX = 4088, qcam->onlySizeY = 2152;
    qcam->overScanStartX = 0, qcam->overScanStartY = 1, qcam->overScanSizeX = 4, qcam->overScanSizeY = 2160;
    double chipw = 0, chiph = 0, pixelw = 0, pixelh = 0;
    uint32_t imagew = 0, imageh = 0, bpp = 0, x = 0, y = 0, w = 0, h = 0;
    EXPECT_EQ(GetZORVEXChipInfo(handle(), &chipw, &chiph, &imagew, &imageh, &pixelw, &pixelh, &bpp), 0u);
    EXPECT_EQ(std::make_tuple(chipw, chiph, imagew, imageh, pixelw, bpp), std::make_tuple(13.2, 8.8, 4096u, 2160u, 3.2, 16u));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|GetZORVEXChipInfo|   GetZORVEXChipInfo   chipw,chiph,imagew,imageh,pixelw,"
                            "pixelh,bpp 13.200000,8.800000,4096,2160,3.200000,3.200000,16"));
    EXPECT_EQ(GetZORVEXEffectiveArea(handle(), &x, &y, &w, &h), 0u);
    EXPECT_EQ(std::make_tuple(x, y, w, h), std::make_tuple(4u, 8u, 4088u, 2152u));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|GetZORVEXEffectiveArea|   GetEffectiveArea startx starty sizex sizey 4 8 "
                            "4088 2152"));
    EXPECT_EQ(GetZORVEXOverScanArea(handle(), &x, &y, &w, &h), 0u);
    EXPECT_EQ(std::make_tuple(x, y, w, h), std::make_tuple(0u, 1u, 4u, 2160u));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|GetZORVEXOverScanArea|    GetOverscanArea startx starty sizex sizey 0 1 4 "
                            "2160"));

    // Missing outputs are skipped; a closed camera leaves the caller's
    // variables as they were, and the closing line shows them.
    EXPECT_EQ(GetZORVEXChipInfo(handle(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(GetZORVEXEffectiveArea(handle(), nullptr, nullptr, nullptr, nullptr), 0u);
    record().isopen = 0;
    x = 11, y = 12, w = 13, h = 14;
    EXPECT_EQ(GetZORVEXOverScanArea(handle(), &x, &y, &w, &h), ZORVEX_ERROR);
    EXPECT_EQ(std::make_tuple(x, y, w, h), std::make_tuple(11u, 12u, 13u, 14u));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|GetZORVEXOverScanArea|    GetOverscanArea startx starty sizex sizey 11 12 "
                            "13 14"));
    EXPECT_EQ(GetZORVEXChipInfo(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|GetZORVEXChipInfo|   GetZORVEXChipInfo   chipw,chiph,imagew,imageh,pixelw,"
                            "pixelh,bpp 0.000000,0.000000,0,0,0.000000,0.000000,0"));
}

// These lines are written whatever the lookup finds, and read the caller's
// memory only where it holds something.
TEST_F(CameraObject, LogLinesOnEveryPath) {
    char status[2] = "X";
    char order[2] = "7";
    EXPECT_EQ(ControlZORVEXGuide(nullptr, 1, 250), 0u);
    EXPECT_EQ(GetZORVEXCFWStatus(nullptr, status), 0u);
    EXPECT_EQ(GetZORVEXCFWStatus(nullptr, nullptr), 0u);
    EXPECT_EQ(IsZORVEXCFWPlugged(nullptr), 0u);
    EXPECT_EQ(SendOrder2ZORVEXCFW(nullptr, order, 1), 0u);
    EXPECT_EQ(SendOrder2ZORVEXCFW(nullptr, order, 0), 0u);
    EXPECT_EQ(SendOrder2ZORVEXCFW(nullptr, nullptr, 3), 0u);
    EXPECT_EQ(SetZORVEXDebayerOnOff(nullptr, 1), 0);
    const std::vector<std::string> expected = {
        "ZORVEX|ZORVEX|ControlZORVEXGuide|direction,duration 1 250",
        "ZORVEX|ZORVEX|GetZORVEXCFWStatus|status[0] X",
        "ZORVEX|ZORVEX|GetZORVEXCFWStatus|status[0]  ",
        "ZORVEX|ZORVEX|IsZORVEXCFWPlugged|ret 0",
        "ZORVEX|ZORVEX|SendOrder2ZORVEXCFW|order[0] 7 length 1",
        "ZORVEX|ZORVEX|SendOrder2ZORVEXCFW|order[0]   length 0",
        "ZORVEX|ZORVEX|SendOrder2ZORVEXCFW|order[0]   length 3",
        "ZORVEX|ZORVEX|SetZORVEXDebayerOnOff|   SetZORVEXDebayerOnOff   START",
    };
    EXPECT_EQ(log.lines(), expected);

    log.clear();
    EXPECT_EQ(IsZORVEXCFWPlugged(handle()), 0x0001ABCDu);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|IsZORVEXCFWPlugged|ret 109517"));
}

TEST_F(CameraObject, ReadModeLines) {
    uint32_t count = 5, width = 6, height = 7, mode = 8;
    char name[16] = "untouched";
    GetZORVEXNumberOfReadModes(nullptr, &count);
    GetZORVEXReadModeResolution(nullptr, 1, &width, &height);
    GetZORVEXReadModeName(nullptr, 2, name);
    SetZORVEXReadMode(nullptr, 3);
    GetZORVEXReadMode(nullptr, &mode);
    const std::vector<std::string> missing = {
        "ZORVEX|ZORVEX|GetZORVEXNumberOfReadModes|START",
        "ZORVEX|ZORVEX|GetZORVEXNumberOfReadModes|numModes:5",
        "ZORVEX|ZORVEX|GetZORVEXReadModeResolution|START",
        "ZORVEX|ZORVEX|GetZORVEXReadModeResolution|modeNumber:1 width:6 height:7",
        "ZORVEX|ZORVEX|GetZORVEXReadModeName|START",
        "ZORVEX|ZORVEX|GetZORVEXReadModeName|modeNumber:2 name:",  // the camera wrote no name
        "ZORVEX|ZORVEX|SetZORVEXReadMode|START",
        "ZORVEX|ZORVEX|SetZORVEXReadMode|numModes:3",
        "ZORVEX|ZORVEX|GetZORVEXReadMode|START",
        "ZORVEX|ZORVEX|GetZORVEXReadMode|numModes:8",
    };
    EXPECT_EQ(log.lines(), missing);

    log.clear();
    GetZORVEXNumberOfReadModes(handle(), &count);
    GetZORVEXReadModeName(handle(), 2, name);
    GetZORVEXReadModeName(handle(), 2, nullptr);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|GetZORVEXNumberOfReadModes|numModes:3"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|GetZORVEXReadModeName|modeNumber:2 name:MODE 2"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|GetZORVEXReadModeName|modeNumber:2 name:"));
}

// A camera class that keeps the base defaults.
TEST_F(CameraObject, BaseDefaults) {
    ZRVBASE plain;
    record().qcam = &plain;
    EXPECT_EQ(SetZORVEXReadMode(handle(), 1), 65535);
    EXPECT_EQ(SetZORVEXReadMode(handle(), 0), 0);
    char name[16] = {};
    EXPECT_EQ(GetZORVEXReadModeName(handle(), 0, name), 0);
    EXPECT_STREQ(name, "STANDARD MODE");
    EXPECT_EQ(SetZORVEXBurstModeStartEnd(handle(), 1, 2), ZORVEX_ERROR);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|BurstModeStart|Not implemented"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|BurstModeEnd|Not implemented"));
    EXPECT_EQ(ControlZORVEXTemp(handle(), -5), ZORVEX_ERROR);
    record().qcam = qcam.get();
}

TEST_F(CameraObject, PidTypeAndDebayer) {
    EXPECT_EQ(TestZORVEXPIDParas(handle(), 1.5, 2.5, 3.5), 0);
    EXPECT_EQ(std::make_tuple(qcam->pidKp, qcam->pidTi, qcam->pidTd), std::make_tuple(1.5, 2.5, 3.5));
    EXPECT_EQ(TestZORVEXPIDParas(handle(), 9, 0, 9), 0xFFFF) << "a zero integral time is refused";
    const double inf = INFINITY;
    const double pids[][3] = {{double(NAN), 2, 3}, {1, inf, 3}, {1, 2, -inf}};
    for (const auto& pid : pids) EXPECT_EQ(TestZORVEXPIDParas(handle(), pid[0], pid[1], pid[2]), 0xFFFF);
    EXPECT_EQ(std::make_tuple(qcam->pidKp, qcam->pidTi, qcam->pidTd), std::make_tuple(1.5, 2.5, 3.5))
        << "coefficients that are not finite are refused";

    qcam->camtype = static_cast<int32_t>(0x6618C603u);  // a camera behind a PCIe card
    EXPECT_EQ(GetZORVEXType(handle()), 0xC603);
    qcam->camtype = 4040;
    EXPECT_EQ(GetZORVEXType(handle()), 4040);

    EXPECT_EQ(SetZORVEXDebayerOnOff(handle(), 1), 0xFFFF) << "a mono camera cannot debayer";
    EXPECT_EQ(qcam->debayeronoff, 0);
    qcam->bayerpattern = 2;
    EXPECT_EQ(SetZORVEXDebayerOnOff(handle(), 1), 0);
    EXPECT_EQ(qcam->debayeronoff, 1);

    record().isopen = 0;
    EXPECT_EQ(TestZORVEXPIDParas(handle(), 7, 7, 7), 0);
    EXPECT_EQ(GetZORVEXType(handle()), 0);
    EXPECT_EQ(SetZORVEXDebayerOnOff(handle(), 0), 0);
    EXPECT_EQ(std::make_tuple(qcam->pidKp, qcam->debayeronoff), std::make_tuple(1.5, uint8_t{1}));
    EXPECT_EQ(device->log().count(zrvtest::Kind::Control), 0u) << "the type is not asked of the camera";
}

TEST_F(CameraObject, DisplayConversionsNeedAnOpenCamera) {
    const uint32_t width = 16, height = 4;
    std::vector<uint16_t> frame(width * height);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint16_t>(i * 1000);
    std::vector<uint8_t> expected8(frame.size()), expectedHist(192 * 130 * 3);
    ZRVBASE::Bit16To8_Stretch(frame.data(), expected8.data(), width, height, 1000, 60000);
    ZRVBASE::HistInfo(width, height, reinterpret_cast<uint8_t*>(frame.data()), expectedHist.data());

    std::vector<uint8_t> out8(frame.size(), 0xEE), hist(192 * 130 * 3, 0xEE);
    record().isopen = 0;
    Bits16ToBits8(handle(), frame.data(), out8.data(), width, height, 1000, 60000);
    HistInfo192x130(handle(), width, height, reinterpret_cast<uint8_t*>(frame.data()), hist.data());
    Bits16ToBits8(nullptr, frame.data(), out8.data(), width, height, 1000, 60000);
    EXPECT_EQ(out8, std::vector<uint8_t>(frame.size(), 0xEE));
    EXPECT_EQ(hist, std::vector<uint8_t>(hist.size(), 0xEE));

    record().isopen = 1;
    Bits16ToBits8(handle(), frame.data(), out8.data(), width, height, 1000, 60000);
    HistInfo192x130(handle(), width, height, reinterpret_cast<uint8_t*>(frame.data()), hist.data());
    EXPECT_EQ(out8, expected8);
    EXPECT_EQ(hist, expectedHist);
}

TEST_F(CameraObject, ExportsThatDoNothing) {
    uint8_t data[4] = {1, 2, 3, 4};
    int32_t moved = -1;
    EXPECT_EQ(OSXInitZORVEXFirmware("fw.img"), ZORVEX_ERROR);
    EXPECT_EQ(OSXInitZORVEXFirmwareArray(data, sizeof data), ZORVEX_ERROR);
    EXPECT_EQ(SetZORVEXTrigerMode(handle(), 1), ZORVEX_ERROR);
    SetZORVEXBufferNumber(handle(), 4);
    EXPECT_EQ(ZORVEXLibusbBulkTransfer(handle(), 0x81, data, sizeof data, &moved, 100), 0u);
    EXPECT_EQ(moved, -1);
    EXPECT_TRUE(qcam->calls.empty());
    EXPECT_EQ(device->log().entries().size(), 0u);
}

}  // namespace
