// The bytes of the register blocks and command blocks that reach the camera.
#include <functional>

#include "WinUsbFixture.h"

namespace {

using namespace zrvtest;

using ZrvcamRegisterBlockTest = WinUsbFixture;

struct PatchCase {
    uint16_t lineSize, verticalSize, skipPixels;
    uint32_t patchSize;
    uint32_t patches, oldFill, newFill;
};

// bytes = (VericalSize x LineSize + SkipPixels) x 2; patch size 0 means 1024.
const PatchCase PATCH_CASES[] = {
    {100, 10, 0, 0, 2, 48, 40},         // 2000 bytes
    {512, 2, 0, 0, 2, 0, 16},           // 2048: an exact multiple
    {100, 10, 24, 1024, 2, 0, 16},      // 2048 with skipped pixels
    {1000, 1000, 3, 0x80000, 4, 97146, 48589},  // 2000006 bytes: fill beyond 16 bits
    {0, 0, 0, 0, 0, 0, 16},             // empty frame
};

TEST_F(ZrvcamRegisterBlockTest, CcdPacketPatchCountFillAndSends) {
    for (bool newer : {false, true}) {
        for (const PatchCase& c : PATCH_CASES) {
            SCOPED_TRACE(testing::Message() << (newer ? "new " : "old ") << c.lineSize << "x" << c.verticalSize);
            const size_t before = sent(0xB5).size();
            CcdRegisterBlock block;
            block.LineSize = c.lineSize;
            block.VericalSize = c.verticalSize;
            block.SkipPixels = c.skipPixels;
            block.Exptime = 1000;
            std::atomic<uint32_t> patches{0xDEAD};
            uint32_t fill = 0xDEAD;
            uint32_t result = newer ? cam.sendRegisterZORVEXNew(usb, block, c.patchSize, &patches, &fill)
                                    : cam.sendRegisterZORVEXOld(usb, block, c.patchSize, &patches, &fill);
            EXPECT_EQ(result, 0u);
            const uint32_t expectedFill = newer ? c.newFill : c.oldFill;
            EXPECT_EQ(patches.load(), c.patches);
            EXPECT_EQ(fill, expectedFill);

            std::vector<Bytes> packets = sent(0xB5);
            packets.erase(packets.begin(), packets.begin() + before);
            ASSERT_EQ(packets.size(), newer ? 2u : 3u);
            for (const Bytes& p : packets) EXPECT_EQ(p, packets[0]);
            const Bytes& p = packets[0];
            ASSERT_EQ(p.size(), 64u);
            EXPECT_EQ(p[17], static_cast<uint8_t>(expectedFill >> 8));
            EXPECT_EQ(p[18], static_cast<uint8_t>(expectedFill));
            EXPECT_EQ(p[59], newer ? 0 : static_cast<uint8_t>(expectedFill >> 24));
            EXPECT_EQ(p[60], newer ? 0 : static_cast<uint8_t>(expectedFill >> 16));
        }
    }
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|sendRegisterZORVEXOld"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|sendRegisterZORVEXNew"));
}

TEST_F(ZrvcamRegisterBlockTest, CcdPacketExposureBytes) {
    const struct {
        uint32_t exptime;
        Bytes bytes;
    } cases[] = {{0, {0, 0, 1}}, {1, {0, 0, 1}}, {2, {0, 0, 2}}, {0x123456, {0x12, 0x34, 0x56}},
                 {0xAB123456, {0x12, 0x34, 0x56}}};
    for (const auto& c : cases) {
        CcdRegisterBlock block;
        block.Exptime = c.exptime;
        cam.sendRegisterZORVEXNew(usb, block, 0, nullptr, nullptr);
        Bytes p = sent(0xB5).back();
        EXPECT_EQ(Bytes(p.begin() + 2, p.begin() + 5), c.bytes) << c.exptime;
    }
}

// Every field at its packet position, distinct values, the rest zero.
TEST_F(ZrvcamRegisterBlockTest, CcdPacketFieldLayout) {
    CcdRegisterBlock b;
    b.Gain = 0x01;
    b.Offset = 0x02;
    b.Exptime = 0x030405;
    b.HBIN = 0x06;
    b.VBIN = 0x07;
    b.LineSize = 0x0809;
    b.VericalSize = 0x0A0B;
    b.SKIP_TOP = 0x0C0D;
    b.SKIP_BOTTOM = 0x0E0F;
    b.Word18 = 0x1011;
    b.Word20 = 0x1415;
    b.Byte22 = 0x16;
    b.Word38 = 0x1D1E;
    b.FrameModeFlag = 0x20;
    b.Speed = 0x21;
    const uint8_t bytes25[5] = {0x23, 0x24, 0x25, 0x26, 0x2A};
    std::copy(bytes25, bytes25 + 5, b.Bytes25To29);
    b.Const30 = 0x2E;
    b.SkipPixels = 0x2F30;
    b.ShutterMode = 0x33;
    b.Byte35 = 0x34;
    const uint8_t bytes40[4] = {0x3F, 0x5A, 0x7C, 0x39};  // byte 53 = 0xC0 | 0x0A
    std::copy(bytes40, bytes40 + 4, b.Bytes40To43);
    b.Const36 = 0x3A;

    std::atomic<uint32_t> patches{0};
    uint32_t fill = 0;
    cam.sendRegisterZORVEXOld(usb, b, 0, &patches, &fill);
    Bytes expected(64, 0);
    const std::pair<int, uint8_t> placed[] = {
        {0, 0x01},  {1, 0x02},  {2, 0x03},  {3, 0x04},  {4, 0x05},  {5, 0x06},  {6, 0x07},  {7, 0x08},
        {8, 0x09},  {9, 0x0A},  {10, 0x0B}, {11, 0x0C}, {12, 0x0D}, {13, 0x0E}, {14, 0x0F}, {15, 0x10},
        {16, 0x11}, {19, 0x14}, {20, 0x15}, {22, 0x16}, {29, 0x1D}, {30, 0x1E}, {32, 0x20}, {33, 0x21},
        {35, 0x23}, {36, 0x24}, {37, 0x25}, {38, 0x26}, {42, 0x2A}, {46, 0x2E}, {47, 0x2F}, {48, 0x30},
        {51, 0x33}, {52, 0x34}, {53, 0xCA}, {57, 0x39}, {58, 0x3A}, {63, 0x3F}};
    for (const auto& [at, value] : placed) expected[at] = value;
    expected[17] = static_cast<uint8_t>(fill >> 8);
    expected[18] = static_cast<uint8_t>(fill);
    expected[59] = static_cast<uint8_t>(fill >> 24);
    expected[60] = static_cast<uint8_t>(fill >> 16);
    EXPECT_EQ(sent(0xB5).front(), expected);
}

TEST_F(ZrvcamRegisterBlockTest, VitaCcdPacket) {
    VitaCCDRegisterBlock v;
    v.Word7 = 0x0708;
    v.Word17 = 0x1718;
    v.Byte32 = 0x32;
    v.Byte36 = 0x36;
    v.Byte58 = 0x58;
    v.Byte33 = 0x33;
    v.Byte42 = 0x42;
    v.Byte60 = 0x60;
    v.Byte61 = 0x61;
    v.Byte59 = 0x59;
    EXPECT_EQ(cam.sendRegisterVitaCCD(usb, v), 0u);
    Bytes expected(64, 0);
    const std::pair<int, uint8_t> placed[] = {{7, 0x07},  {8, 0x08},  {17, 0x17}, {18, 0x18}, {32, 0x32}, {33, 0x33},
                                              {36, 0x36}, {42, 0x42}, {58, 0x58}, {59, 0x59}, {60, 0x60}, {61, 0x61}};
    for (const auto& [at, value] : placed) expected[at] = value;
    EXPECT_EQ(sent(0xB5), std::vector<Bytes>{expected});
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|sendRegisterVitaCCD"));
}

TEST_F(ZrvcamRegisterBlockTest, LowLevelCommandBlocks) {
    const uint16_t eight[8] = {0x0102, 0x0304, 0x0506, 0x0708, 0x090A, 0x0B0C, 0x0D0E, 0x0F10};
    const struct {
        std::function<uint32_t(ZRVCAM&, void*)> call;
        Bytes head;  // the rest of the block is zero
        size_t size;
    } cases[] = {
        {[](ZRVCAM& c, void* h) { return c.LowLevelA0(h, 0x11, 0x2233, 0x4455, 0x66); },
         {0xA0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}, 16},
        {[](ZRVCAM& c, void* h) { return c.LowLevelA1(h, 0x77); }, {0xA1, 0x77}, 16},
        {[](ZRVCAM& c, void* h) { return c.LowLevelA2(h, 1, 0x0203, 0x0405, 0x0607, 0x0809); },
         {0xA2, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 16},
        {[](ZRVCAM& c, void* h) { return c.LowLevelA3(h, 0x01020304); }, {0xA3, 1, 2, 3, 4}, 16},
        {[](ZRVCAM& c, void* h) { return c.LowLevelA4(h, 0x0102, 0x0304, 0x0506, 0x0708, 0x090A, 0x0B0C); },
         {0xA4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 16},
        {[&](ZRVCAM& c, void* h) { return c.LowLevelA4Ex(h, eight); },
         {0xA4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 32},
        {[](ZRVCAM& c, void* h) { return c.LowLevelA5(h, 0x55); }, {0xA5, 0x55}, 16},
        {[](ZRVCAM& c, void* h) { return c.LowLevelA6(h, 0x66); }, {0xA6, 0x66}, 16},
        {[](ZRVCAM& c, void* h) { return c.LowLevelA7(h, 0x77); }, {0xA7, 0x77}, 16},
        {[](ZRVCAM& c, void* h) { return c.LowLevelA8(h, 0x0102, 0x0304, 0x0506, 0x0708, 0x090A, 0x0B0C); },
         {0xA8, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 16},
        {[](ZRVCAM& c, void* h) { return c.LowLevelA9(h, 0x99, 0xAABBCCDD); }, {0xA9, 0x99, 0xAA, 0xBB, 0xCC, 0xDD},
         16},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(cam, usb), 0u);
        Bytes expected = c.head;
        expected.resize(c.size, 0);
        EXPECT_EQ(sent(0xD1).back(), expected);
    }
    EXPECT_EQ(sent(0xD1).size(), std::size(cases));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|LowLevelA0|ret 0"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|LowLevelA6|ret 0"));
    EXPECT_EQ(cam.LowLevelA4Ex(usb, nullptr), FAILED);
    EXPECT_EQ(sent(0xD1).size(), std::size(cases));
}

TEST_F(ZrvcamRegisterBlockTest, BeginVideoSendsOneHundred) {
    EXPECT_EQ(cam.beginVideo(usb), 0u);
    EXPECT_EQ(sent(0xB3), std::vector<Bytes>{{100}});
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|beginVideo|beginVideo"));
}

TEST_F(ZrvcamRegisterBlockTest, RegisterWritesAndReads) {
    EXPECT_EQ(cam.I2CTwoWrite(usb, 0x3012, 0xBEEF), 0u);
    EXPECT_EQ(cam.WriteCMOSRegB8(usb, 0x1234, 0x56), 0u);
    EXPECT_EQ(cam.WriteTarvosFPGA(usb, 0x0021, 0x7F), 0u);
    std::vector<sim::UsbCamera::OutRequest> out = camera->outRequests();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(std::make_tuple(out[0].request, out[0].value, out[0].index, out[0].data),
              std::make_tuple(uint8_t{0xBB}, uint16_t{0}, uint16_t{0x3012}, Bytes{0xBE, 0xEF}));
    EXPECT_EQ(std::make_tuple(out[1].request, out[1].value, out[1].index, out[1].data),
              std::make_tuple(uint8_t{0xB8}, uint16_t{0x81}, uint16_t{0x1234}, Bytes{0x56}));
    EXPECT_EQ(std::make_tuple(out[2].request, out[2].value, out[2].index, out[2].data),
              std::make_tuple(uint8_t{0xB9}, uint16_t{0x7F}, uint16_t{0x21}, Bytes{0}));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|WriteTarvosFPGA|END"));

    camera->setVendorAnswer(0xB7, 0, 0x3012, {0x12, 0x34});
    camera->setVendorAnswer(0xBC, 0, 7, {0xA5});
    camera->setVendorAnswer(0xBC, 1, 7, {0x5A});
    EXPECT_EQ(cam.I2CTwoRead(usb, 0x3012), 0x1234u);
    EXPECT_EQ(cam.ReadFPGAByte(usb, 7), 0xA5);
    EXPECT_EQ(cam.ReadFPGAByteBank1(usb, 7), 0x5A);
    Bytes info(64);
    for (size_t i = 0; i < info.size(); ++i) info[i] = static_cast<uint8_t>(i + 1);
    camera->setVendorAnswer(0xD5, 0, 4, info);
    Bytes buffer(64, 0);
    EXPECT_EQ(cam.ReadInfoD5(usb, 4, buffer.data()), 0u);
    EXPECT_EQ(buffer, info);
    for (const sim::LogEntry& e : device->log().controls(0xD5)) EXPECT_EQ(e.length, 64);
}

// A failed FPGA write is reported, not hidden behind the log line's result.
TEST_F(ZrvcamRegisterBlockTest, WriteTarvosFpgaAnswersTheRequest) {
    device->faults().failControl(0xB9);
    EXPECT_EQ(cam.WriteTarvosFPGA(usb, 0x21, 1), FAILED);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|WriteTarvosFPGA|END"));
}

}  // namespace
