// Register blocks and small commands of one camera, all carried by vendor
// requests: the CCD and VitaCCD blocks (0xB5), the firmware command blocks of
// the cooled cameras (0xD1), sensor, FPGA and I2C registers, info items.
// Multi-byte values travel most significant byte first.
#include <cstddef>

#include "core/Log.h"
#include "transport/ZRVCAM.h"

namespace {

constexpr size_t REGISTER_PACKET_BYTES = 64;
constexpr size_t COMMAND_BLOCK_BYTES = 16;
constexpr size_t COMMAND_BLOCK_EX_BYTES = 32;
constexpr uint32_t DEFAULT_PATCH_SIZE = 1024;
constexpr uint8_t REQ_BEGIN_VIDEO = 0xB3;
constexpr uint8_t REQ_REGISTER_BLOCK = 0xB5;
constexpr uint8_t REQ_I2C_READ = 0xB7;
constexpr uint8_t REQ_SENSOR_REGISTER = 0xB8;
constexpr uint8_t REQ_FPGA_WRITE = 0xB9;
constexpr uint8_t REQ_I2C_WRITE = 0xBB;
constexpr uint8_t REQ_FPGA_READ = 0xBC;
constexpr uint8_t REQ_COMMAND_BLOCK = 0xD1;
constexpr uint8_t REQ_INFO = 0xD5;
constexpr size_t INFO_BYTES = 64;

void put16(uint8_t* at, uint16_t value) {
    at[0] = ZRVCAM::MSB(value);
    at[1] = ZRVCAM::LSB(value);
}

// Appends values to a zeroed command block from byte 0 on.
class BlockWriter {
public:
    explicit BlockWriter(uint8_t* block) : block_(block) {}
    BlockWriter& u8(uint8_t v) {
        block_[pos_++] = v;
        return *this;
    }
    BlockWriter& u16(uint16_t v) {
        put16(block_ + pos_, v);
        pos_ += 2;
        return *this;
    }
    BlockWriter& u32(uint32_t v) { return u16(static_cast<uint16_t>(v >> 16)).u16(static_cast<uint16_t>(v)); }

private:
    uint8_t* block_;
    size_t pos_ = 0;
};

// Patches of a CCD frame and the fill count of the last one.
struct Patching {
    uint32_t count;
    uint32_t fill;
};

Patching patching(const CcdRegisterBlock& block, uint32_t patchSize, bool newer) {
    const uint32_t bytes = (static_cast<uint32_t>(block.VericalSize) * block.LineSize + block.SkipPixels) * 2;
    const uint32_t size = patchSize != 0 ? patchSize : DEFAULT_PATCH_SIZE;
    const bool exact = bytes % size == 0;
    const uint32_t count = bytes / size + (exact ? 0 : 1);
    const uint32_t spare = size * count - bytes;
    if (newer) return {count, exact ? 16 : (spare >> 1) + 16};
    return {count, exact ? 0 : spare};
}

void packCcdPacket(const CcdRegisterBlock& b, uint32_t fill, bool newer, uint8_t* p) {
    p[0] = b.Gain;
    p[1] = b.Offset;
    p[2] = ZRVCAM::Byte2Of32(b.Exptime);
    p[3] = ZRVCAM::Byte1Of32(b.Exptime);
    p[4] = ZRVCAM::LSB(b.Exptime);
    p[5] = b.HBIN;
    p[6] = b.VBIN;
    put16(p + 7, b.LineSize);
    put16(p + 9, b.VericalSize);
    put16(p + 11, b.SKIP_TOP);
    put16(p + 13, b.SKIP_BOTTOM);
    put16(p + 15, b.Word18);
    put16(p + 17, static_cast<uint16_t>(fill));
    put16(p + 19, b.Word20);
    p[22] = b.Byte22;
    put16(p + 29, b.Word38);
    p[32] = b.FrameModeFlag;
    p[33] = b.Speed;
    p[35] = b.Bytes25To29[0];
    p[36] = b.Bytes25To29[1];
    p[37] = b.Bytes25To29[2];
    p[38] = b.Bytes25To29[3];
    p[42] = b.Bytes25To29[4];
    p[46] = b.Const30;
    put16(p + 47, b.SkipPixels);
    p[51] = b.ShutterMode;
    p[52] = b.Byte35;
    p[53] = static_cast<uint8_t>(b.Bytes40To43[2] << 4 | (b.Bytes40To43[1] & 0x0F));
    p[57] = b.Bytes40To43[3];
    p[58] = b.Const36;
    if (!newer) {
        p[59] = ZRVCAM::Byte3Of32(fill);
        p[60] = ZRVCAM::Byte2Of32(fill);
    }
    p[63] = b.Bytes40To43[0];
}

// The older firmware takes the block three times, the newer twice.
uint32_t sendCcdRegister(ZRVCAM& cam, void* handle, CcdRegisterBlock block, uint32_t patchSize,
                         std::atomic<uint32_t>* patchCount, uint32_t* fill, bool newer) {
    if (block.Exptime < 2) block.Exptime = 1;
    const Patching p = patching(block, patchSize, newer);
    if (patchCount != nullptr) *patchCount = p.count;
    if (fill != nullptr) *fill = p.fill;
    uint8_t packet[REGISTER_PACKET_BYTES] = {};
    packCcdPacket(block, p.fill, newer, packet);
    uint32_t result = 0;
    for (int i = 0; i < (newer ? 2 : 3); ++i) result = cam.vendTXD(handle, REQ_REGISTER_BLOCK, packet, sizeof packet);
    return result;
}

// Byte 0 names the command, `fill` writes the arguments behind it.
template <typename Fill>
uint32_t sendCommandBlock(ZRVCAM& cam, void* handle, uint8_t command, size_t size, Fill fill) {
    uint8_t block[COMMAND_BLOCK_EX_BYTES] = {};
    BlockWriter writer(block);
    fill(writer.u8(command));
    return cam.vendTXD(handle, REQ_COMMAND_BLOCK, block, static_cast<uint16_t>(size));
}

}  // namespace

uint32_t ZRVCAM::beginVideo(void* handle) {
    ZLOG("ZORVEX|ZRVCAM|beginVideo|beginVideo");
    uint8_t start = 100;
    return vendTXD(handle, REQ_BEGIN_VIDEO, &start, 1);
}

uint32_t ZRVCAM::sendRegisterZORVEXOld(void* handle, CcdRegisterBlock block, uint32_t patchSize,
                                       std::atomic<uint32_t>* patchCount, uint32_t* fill) {
    ZLOG("ZORVEX|ZRVCAM|sendRegisterZORVEXOld");
    return sendCcdRegister(*this, handle, block, patchSize, patchCount, fill, false);
}

uint32_t ZRVCAM::sendRegisterZORVEXNew(void* handle, CcdRegisterBlock block, uint32_t patchSize,
                                       std::atomic<uint32_t>* patchCount, uint32_t* fill) {
    ZLOG("ZORVEX|ZRVCAM|sendRegisterZORVEXNew");
    return sendCcdRegister(*this, handle, block, patchSize, patchCount, fill, true);
}

uint32_t ZRVCAM::sendRegisterVitaCCD(void* handle, VitaCCDRegisterBlock block) {
    ZLOG("ZORVEX|ZRVCAM|sendRegisterVitaCCD");
    uint8_t p[REGISTER_PACKET_BYTES] = {};
    put16(p + 7, block.Word7);
    put16(p + 17, block.Word17);
    p[32] = block.Byte32;
    p[33] = block.Byte33;
    p[36] = block.Byte36;
    p[42] = block.Byte42;
    p[58] = block.Byte58;
    p[59] = block.Byte59;
    p[60] = block.Byte60;
    p[61] = block.Byte61;
    return vendTXD(handle, REQ_REGISTER_BLOCK, p, sizeof p);
}

uint32_t ZRVCAM::I2CTwoWrite(void* handle, uint16_t reg, uint16_t value) {
    uint8_t data[2];
    put16(data, value);
    return vendTXD_Ex(handle, REQ_I2C_WRITE, 0, reg, data, sizeof data);
}

// A failed request answers its error code, which callers cannot tell from a value.
uint32_t ZRVCAM::I2CTwoRead(void* handle, uint16_t reg) {
    uint8_t data[2] = {};
    const uint32_t result = vendRXD_Ex(handle, REQ_I2C_READ, 0, reg, data, sizeof data);
    return result != 0 ? result : static_cast<uint32_t>(data[0]) << 8 | data[1];
}

uint32_t ZRVCAM::WriteTarvosFPGA(void* handle, uint16_t reg, uint8_t value) {
    uint8_t ignored = 0;
    const uint32_t result = vendTXD_Ex(handle, REQ_FPGA_WRITE, value, reg, &ignored, 1);
    ZLOG("ZORVEX|ZRVCAM|WriteTarvosFPGA|END");
    return result;
}

uint32_t ZRVCAM::WriteCMOSRegB8(void* handle, uint16_t reg, uint8_t value) {
    return vendTXD_Ex(handle, REQ_SENSOR_REGISTER, 0x81, reg, &value, 1);
}

uint8_t ZRVCAM::ReadFPGAByte(void* handle, uint16_t index) {
    uint8_t byte = 0;
    vendRXD_Ex(handle, REQ_FPGA_READ, 0, index, &byte, 1);
    return byte;
}

uint8_t ZRVCAM::ReadFPGAByteBank1(void* handle, uint16_t index) {
    uint8_t byte = 0;
    vendRXD_Ex(handle, REQ_FPGA_READ, 1, index, &byte, 1);
    return byte;
}

uint32_t ZRVCAM::ReadInfoD5(void* handle, uint16_t item, uint8_t* buffer) {
    return vendRXD_Ex(handle, REQ_INFO, 0, item, buffer, INFO_BYTES);
}

uint32_t ZRVCAM::LowLevelA0(void* handle, uint8_t p, uint16_t a, uint16_t b, uint8_t q) {
    const uint32_t ret = sendCommandBlock(*this, handle, 0xA0, COMMAND_BLOCK_BYTES,
                                          [&](BlockWriter& w) { w.u8(p).u16(a).u16(b).u8(q); });
    ZLOG("ZORVEX|ZRVCAM|LowLevelA0|ret %d", static_cast<int>(ret));
    return ret;
}

uint32_t ZRVCAM::LowLevelA1(void* handle, uint8_t v) {
    return sendCommandBlock(*this, handle, 0xA1, COMMAND_BLOCK_BYTES, [&](BlockWriter& w) { w.u8(v); });
}

uint32_t ZRVCAM::LowLevelA2(void* handle, uint8_t v, uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    return sendCommandBlock(*this, handle, 0xA2, COMMAND_BLOCK_BYTES,
                            [&](BlockWriter& w) { w.u8(v).u16(a).u16(b).u16(c).u16(d); });
}

uint32_t ZRVCAM::LowLevelA3(void* handle, uint32_t n) {
    return sendCommandBlock(*this, handle, 0xA3, COMMAND_BLOCK_BYTES, [&](BlockWriter& w) { w.u32(n); });
}

uint32_t ZRVCAM::LowLevelA4(void* handle, uint16_t g, uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e) {
    return sendCommandBlock(*this, handle, 0xA4, COMMAND_BLOCK_BYTES,
                            [&](BlockWriter& w) { w.u16(g).u16(a).u16(b).u16(c).u16(d).u16(e); });
}

uint32_t ZRVCAM::LowLevelA4Ex(void* handle, const uint16_t values[8]) {
    if (values == nullptr) {
        ZLOG("ZORVEX|ZRVCAM|LowLevelA4Ex|ERROR no values");
        return 0xFFFFFFFFu;
    }
    return sendCommandBlock(*this, handle, 0xA4, COMMAND_BLOCK_EX_BYTES, [&](BlockWriter& w) {
        for (int i = 0; i < 8; ++i) w.u16(values[i]);
    });
}

uint32_t ZRVCAM::LowLevelA5(void* handle, uint8_t v) {
    return sendCommandBlock(*this, handle, 0xA5, COMMAND_BLOCK_BYTES, [&](BlockWriter& w) { w.u8(v); });
}

uint32_t ZRVCAM::LowLevelA6(void* handle, uint8_t v) {
    const uint32_t ret =
        sendCommandBlock(*this, handle, 0xA6, COMMAND_BLOCK_BYTES, [&](BlockWriter& w) { w.u8(v); });
    ZLOG("ZORVEX|ZRVCAM|LowLevelA6|ret %d", static_cast<int>(ret));
    return ret;
}

uint32_t ZRVCAM::LowLevelA7(void* handle, uint8_t v) {
    return sendCommandBlock(*this, handle, 0xA7, COMMAND_BLOCK_BYTES, [&](BlockWriter& w) { w.u8(v); });
}

uint32_t ZRVCAM::LowLevelA8(void* handle, uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e, uint16_t f) {
    return sendCommandBlock(*this, handle, 0xA8, COMMAND_BLOCK_BYTES,
                            [&](BlockWriter& w) { w.u16(a).u16(b).u16(c).u16(d).u16(e).u16(f); });
}

uint32_t ZRVCAM::LowLevelA9(void* handle, uint8_t v, uint32_t n) {
    return sendCommandBlock(*this, handle, 0xA9, COMMAND_BLOCK_BYTES, [&](BlockWriter& w) { w.u8(v).u32(n); });
}
