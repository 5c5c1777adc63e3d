// Each USB2 camera's sensor kind and the power-on values of the registers
// its host reads before writing them:
//   1280 x 960 sensor (16-bit addresses): window 4..1283 x 4..963, line
//     length 0x300C 1650; the small cooled ones with their cooler and (3013)
//     filter wheel.
//   728 x 512 sensor: the same register map, window 0..727 x 0..511, line
//     length 469.
//   1280 x 1024 guide sensor: width - 1 in 4 = 1279, blanking 5 = 9,
//     shutter delay 12 = 0.
//   2592 x 1944 / 2048 x 1536 sensors: 4 = 2591 / 2047, 5 = 409, 12 = 0,
//     read-out modes 34 = 35 = 0.
// Each times its exposure from its own registers (Usb2Timing).
#include "sim/usb2/Usb2Cameras.h"

namespace sim {
namespace {

Usb2CameraConfig corners(uint16_t productId, uint16_t lineLength, uint16_t first = 4, uint16_t lastColumn = 1283,
                         uint16_t lastRow = 963) {
    Usb2CameraConfig c;
    c.productId = productId;
    c.window = Usb2Window::Corners;
    c.timing = Usb2Timing::LineLength;
    c.defaults = {{0x3002, first}, {0x3004, first}, {0x3006, lastRow}, {0x3008, lastColumn}, {0x300C, lineLength}};
    return c;
}

Usb2CameraConfig sizes(uint16_t lastColumn, uint16_t lastRow, uint16_t blanking) {
    Usb2CameraConfig c;
    c.productId = 0x0921;
    c.window = Usb2Window::Sizes;
    c.timing = Usb2Timing::WideRow;
    c.defaults = {{1, 0}, {2, 0}, {3, lastRow}, {4, lastColumn}, {5, blanking}, {12, 0}, {34, 0}, {35, 0}};
    return c;
}

}  // namespace

std::shared_ptr<Usb2Camera> makeUsb2Camera(uint32_t typeCode) {
    switch (typeCode) {
        case 3002:
        case 3003:
        case 3008:
            return std::make_shared<Usb2Camera>(corners(0x0921, 1650));
        case 3009:
        case 3010:
        case 3013: {
            Usb2CameraConfig c = corners(0x0931, 1650);
            c.cooler = true;
            c.filterWheel = typeCode == 3013;
            return std::make_shared<Usb2Camera>(c);
        }
        case 3016:
            return std::make_shared<Usb2Camera>(corners(0x0941, 1650));
        case 3012: {
            Usb2CameraConfig c = corners(0x0921, 469, 0, 727, 511);
            c.timing = Usb2Timing::HalfLine;
            return std::make_shared<Usb2Camera>(c);
        }
        case 3001: {
            Usb2CameraConfig c = sizes(1279, 1023, 9);
            c.timing = Usb2Timing::GuideRow;
            c.darkLeft = 15;
            c.darkRight = 1304;
            c.darkEnd = 1312;
            return std::make_shared<Usb2Camera>(c);
        }
        case 3011:
        case 3014:
            return std::make_shared<Usb2Camera>(sizes(2591, 1943, 409));
        case 3015:
            return std::make_shared<Usb2Camera>(sizes(2047, 1535, 409));
        default:
            return nullptr;
    }
}

}  // namespace sim
