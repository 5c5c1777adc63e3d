// Bodies several cooled classes share whole: the offset pair, the speed that
// only live mode sends, the reader restart on a new output geometry and the
// FPGA version of banks 0 and 1.
#pragma once

#include <cstdint>

class ZRVBASE;
class ZRVG3BASE;

namespace cooled {

// Block A8 (o, o, 0, 0, 0, 0); the offset is not stored.
uint32_t SendOffsetPair(ZRVBASE& camera, void* handle, double offset);
// Live mode: camspeed and block A1; single-frame mode: camspeed 1, nothing sent.
uint32_t SendLiveSpeed(ZRVBASE& camera, void* handle, uint32_t speed);
// Live mode: restarts the reader when the output width, height or depth
// differ from those it last ran with (the three are then recorded).
void RestartOnNewGeometry(ZRVBASE& camera, void* handle, int32_t* lastx, int32_t* lasty, int32_t* lastbits);
// FPGA 200..203 through bank 0 or 1; another bank answers zeros and -1.
uint32_t ReadFPGAVersionBanks(ZRVG3BASE& camera, void* handle, uint8_t bank, uint8_t* out);

}  // namespace cooled
