// Bodies the large cooled classes share whole: the exposure-time thread,
// the burst and raw register slots, the read-mode slots and the humidity
// and pressure readings. Each class's slot forwards to one of these.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "cameras/cooled/CooledProfile.h"

class ZRVBASE;
class ZRVG3BASE;

namespace cooled {

// FPGA registers (AUX_: the auxiliary bank) and info items several classes use.
constexpr uint16_t REG_RUN = 35, REG_SINGLE_PRESET = 98, REG_COUNT_FUN = 141;
constexpr uint16_t AUX_IDLE = 8, AUX_MODE = 130, AUX_START = 131, AUX_END_HIGH = 132, AUX_END_LOW = 133;
constexpr uint16_t INFO_HUMIDITY_SENSOR = 2, INFO_PRESSURE_SENSOR = 7;  // asked by SensorReported
// The exposure set with the single-frame preset.
constexpr double SINGLE_PRESET_US = 5000000;

// Starts the exposure-time thread unless one runs for the record: the
// record's flag is claimed before the thread exists and given back when it
// cannot be created; the thread clears it as its last step.
void StartExposureThread(ZRVBASE& camera, void* handle, const char* name, const ExposureThreadVariant& variant);
// The thread's body (exposed for tests): the low-dark-current switch of an
// exposure above 10 s, the poll to 5 s before its end or a cancel, the
// reverse switch by the variant.
// `exposure`: the number of the exposure it serves (ZRVBASE::exposureprogrammed).
void RunExposureThread(ZRVBASE& camera, void* handle, uint32_t index, const char* name,
                       const ExposureThreadVariant& variant, uint32_t exposure);

// The FPGA 50..57 burst set of the 9600 x 6422, TALO and 6280 x 4210 classes.
namespace burst {
uint32_t Start(ZRVBASE& camera, void* handle, uint16_t start);
uint32_t End(ZRVBASE& camera, void* handle, uint16_t end);
uint32_t CountFun(ZRVBASE& camera, void* handle, uint8_t on);
uint32_t Mode(ZRVBASE& camera, void* handle, uint8_t on);
uint32_t SetIdle(ZRVBASE& camera, void* handle);
uint32_t ReleaseIdle(ZRVBASE& camera, void* handle);
uint32_t AntiRBI(ZRVBASE& camera, void* handle, uint32_t value);
// FPGA 41..44, most significant byte first (shared with the auxiliary set).
uint32_t PatchNumber(ZRVBASE& camera, void* handle, uint32_t value);
// Number 0 only: FPGA register := value, through the logging writer.
uint32_t WriteFPGA(ZRVBASE& camera, void* handle, uint8_t number, uint8_t reg, uint8_t value);
}  // namespace burst

// The auxiliary-FPGA burst set (auxiliary 130..133 and 8, FPGA 141 and 35).
namespace auxburst {
uint32_t Start(ZRVG3BASE& camera, void* handle, uint16_t start);
uint32_t End(ZRVG3BASE& camera, void* handle, uint16_t end);
uint32_t CountFun(ZRVG3BASE& camera, void* handle, uint8_t on);
uint32_t Mode(ZRVG3BASE& camera, void* handle, uint8_t on);
uint32_t ResetFrameCounter(ZRVG3BASE& camera, void* handle);
// Auxiliary 8 := 0, then the class's own frame-counter reset.
uint32_t SetIdle(ZRVG3BASE& camera, void* handle);
uint32_t ReleaseIdle(ZRVG3BASE& camera, void* handle);
// Number 0: an FPGA register (the logging writer); 1: an auxiliary one; other numbers -1.
uint32_t WriteFPGA(ZRVG3BASE& camera, void* handle, uint8_t number, uint8_t reg, uint8_t value);
}  // namespace auxburst

// Read modes: a class's names, all of one resolution.
struct ReadModes {
    const char* const* names;
    uint32_t count;
    uint32_t width, height;

    uint32_t Number(uint32_t* count) const;
    uint32_t Resolution(uint32_t mode, uint32_t* width, uint32_t* height) const;
    uint32_t Name(uint32_t mode, char* name) const;
    // Stores a listed mode; refuses others and keeps the old one.
    uint32_t Set(uint32_t mode, std::atomic<int32_t>* readmode) const;
};

// Humidity (info item 1, hundredths) or pressure (item 8, tenths) when the
// sensor was reported; else -1 with 0.
uint32_t ReadHumidity(ZRVBASE& camera, void* handle, uint8_t present, double* value, const char* name);
uint32_t ReadPressure(ZRVBASE& camera, void* handle, uint8_t present, double* value, const char* name);
// Info item 2 (humidity) or 7 (pressure): byte 0 non-zero.
uint8_t SensorReported(ZRVBASE& camera, void* handle, uint16_t item);
// The DDR switch in force (camddr), logged.
uint16_t ReportDDR(const ZRVBASE& camera, const char* name);
// The reading of CONTROL_DDR of a class that reads the DDR level: in live
// mode the level GetDDRLevel reads now, else 0; logged.
double ReportDDRFill(ZRVBASE& camera, void* handle, const char* name);
// Stores the switch the program set (on as the class sends it), then `send`
// sends it: the classes' SetDDR. Their set-ups send the switch without it,
// so that the reading stays the program's.
uint32_t TakeDDRSwitch(ZRVBASE& camera, bool on, const std::function<uint32_t()>& send);
// The reading of CONTROL_DDRBUFFERCAP: in live video the DDR level `level`
// reads now, kept in ddrbuffercap; otherwise the last level a single frame's
// read stored, without asking the camera. Logged.
double ReportDDRLevel(ZRVBASE& camera, const char* name, const std::function<uint32_t()>& level);

}  // namespace cooled
