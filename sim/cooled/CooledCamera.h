// The simulated large cooled cameras: USB3 cameras whose firmware takes
// command blocks on request 0xD1 (A0 mode, A2 rows and first row, A3
// exposure in us, A6 exposure start, A7 depth, A9 DDR buffering, the rest
// recorded). In single-frame mode (A0 p = 1) an A6 empties the DDR and, one
// exposure later, leaves one record there: the marker ending the first
// 80 KiB block, the frame, zero padding. In live mode (A0 p = 0) a frame
// goes out every exposure time. Every frame carries its counter, big-endian,
// in bytes 0..3 (a rising FPGA 35 starts it again at 0) and, while FPGA
// register 142 is 1, the GPS header at byte 4.
// The width is the model's output width, the height the last A2 rows (the
// full height before any), the depth 16 bits in single-frame and 8 in live
// mode unless an A7 after the A0 says otherwise; row r shows sensor row
// (A2 first row) + r, where a sensor that starts a window only at odd rows
// starts an even first row's window one row lower. In live mode a write of 0
// to FPGA 35 (the run's stop) empties the camera's output: frames not yet
// sent are gone and the frame in progress begins again.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/cooled/CooledLanes.h"
#include "sim/usb3/Usb3Camera.h"

namespace sim {

// How a model answers the DDR level read (request 0xBC, index 4).
enum class DdrLevelCode : uint8_t {
    BigEndian3,     // 3 bytes, most significant first, 2048-byte units
    Talo,           // 4 bytes little-endian, the level in bits 6..26, 2048-byte units
    Raw,            // 4 bytes little-endian, 4-byte units
    LittleEndian3,  // 3 bytes, least significant first, 512-byte units
};

struct CooledModel {
    uint32_t type;
    uint16_t product;
    uint8_t colour;
    uint32_t width, height;
    DdrLevelCode level;
    bool humiditySensor;
    bool pressureSensor;
    LaneOrder lanes = LaneOrder::None;
    bool windowed = true;     // rows and first row by A2 (else the whole height, running from the A0 on)
    bool counterHead = true;  // the frame counter over bytes 0..3
    bool ddrSwitch = true;    // A9 turns the DDR on (else single-frame mode always buffers)
    bool halfWidthModes = false;  // FPGA 96 = 1 or 2 halves the width
    uint8_t partialInfo = 0;      // the answer to info item 6 (1: the camera reads the A2 rows only)
    bool singleWhole = false;     // single-frame mode sends the whole height whatever the A2 rows
    uint32_t ddrLead = 0;         // zero bytes between the marker's block and the frame in the DDR
    uint16_t primeRegister = 0;   // an FPGA write of primeBefore then primeAfter here takes a shot (0: none)
    // The A0 start code picks mode and width: odd codes single frames, even
    // ones live; codes 2 and 3 the whole width, 0 and 1 half of it.
    bool startCodes = false;
    uint16_t gpsRegister = 142;  // the FPGA register whose 1 puts the GPS header in the frames
    uint8_t bulkIn = 0x81;       // the endpoint of frames and DDR reads
    uint8_t primeBefore = 3, primeAfter = 2;
    uint16_t armRegister = 0;  // the prime register's shot only while this FPGA register is 1 (0: always)
    bool startBlock = true;    // an A6 block takes a shot
    bool oddFirstRow = false;  // the sensor starts a window only at an odd row
    uint8_t liveSignificant = 16;  // bits of data in a 16-bit live sample
};

// The model with a sensor that starts a window only at an odd row.
constexpr CooledModel oddRowStarts(CooledModel m) {
    m.oddFirstRow = true;
    return m;
}
// The sensor row a window from A2 first row `asked` starts at.
inline uint32_t windowFirstRow(const CooledModel& m, uint32_t asked) { return m.oddFirstRow ? asked | 1u : asked; }

// Null for a type code of no simulated cooled model.
const CooledModel* findCooledModel(uint32_t typeCode);
std::shared_ptr<Usb3Camera> makeCooledCamera(uint32_t typeCode);
// A camera of a model given whole (tests: a geometry or level code of their own).
std::shared_ptr<Usb3Camera> makeCooledCamera(const CooledModel& model);

// The answers of the info request 0xD5 of the simulated cooled cameras.
constexpr uint16_t kCooledHumidityHundredths = 4567;
constexpr uint16_t kCooledPressureTenths = 10132;

}  // namespace sim
