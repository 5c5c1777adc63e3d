// Every class of the large cooled family as constructed, and the factory's
// rows of their type codes: only the completed classes are built.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cameras/cooled/ZRVK23C.h"
#include "cameras/cooled/ZRVK32PRO.h"
#include "cameras/cooled/ZRVK35.h"
#include "cameras/cooled/ZRVK36.h"
#include "cameras/cooled/ZRVK39.h"
#include "cameras/cooled/ZRVK48.h"
#include "cameras/cooled/ZRVK54C.h"
#include "cameras/cooled/ZRVK58.h"
#include "cameras/cooled/ZRVK65.h"
#include "cameras/cooled/ZRVK82C.h"
#include "cameras/cooled/ZRVK83.h"
#include "cameras/cooled/ZRVK88.h"
#include "cameras/cooled/ZRVK93.h"
#include "cameras/cooled/ZRVK93PRO.h"
#include "cameras/cooled/ZRVK99M.h"
#include "sdk/ModelFactory.h"

namespace {

struct Row {
    const char* name;
    std::function<ZRVBASE*()> make;
    uint32_t w, h, bits;
    double pixel, chipw, camtime, gain, offset;
    uint8_t streammode, bulkIn;
    uint32_t bayer;
    std::vector<uint32_t> effective, overscan;  // empty: the base values (all 0)
    uint16_t camddr;
};

template <class C>
std::function<ZRVBASE*()> make() {
    return [] { return new C; };
}

const std::vector<uint32_t> NONE = {0, 0, 0, 0};

TEST(CooledConstruction, EveryClass) {
    const Row rows[] = {
        {"ZRVK65", make<ZRVK65>(), 4212, 2850, 8, 4.63, 19.50156, 20000, 1, 0, 0, 0x81, 4, NONE, NONE, 0},
        {"ZRVK39", make<ZRVK39>(), 4096, 2048, 8, 6.5, 4096 * 6.5 / 1000, 20000, 1, 0, 0, 0x81, 0, NONE, NONE, 0},
        {"ZRVK93", make<ZRVK93>(), 4096, 4118, 8, 9.0, 36.864, 20000, 1, 22, 0, 0x81, 4, {0, 0, 4096, 4118}, NONE, 0},
        {"ZRVK93PRO", make<ZRVK93PRO>(), 4096, 4118, 8, 9.0, 36.864, 20000, 1, 22, 0, 0x81, 4, {0, 0, 4096, 4118},
         NONE, 0},
        {"ZRVK35", make<ZRVK35>(), 2496, 2080, 8, 3.45, 8.6112, 20000, 1, 22, 0, 0x81, 4, {8, 12, 2456, 2068},
         {8, 2, 2456, 10}, 0},
        {"ZRVK32PRO", make<ZRVK32PRO>(), 4096, 2048, 8, 11.0, 45.056, 20000, 1, 22, 0, 0x81, 0, {0, 0, 4096, 2048},
         NONE, 0},
        {"ZRVK83", make<ZRVK83>(), 7936, 6134, 8, 10.0, 7936 * 10.0 / 1000, 20000, 1, 0, 0, 0x82, 0, NONE, NONE, 0},
        {"ZRVK36", make<ZRVK36>(), 2112, 2048, 8, 14.01, 2112 * 14.01 / 1000, 200, 1, 0, 0, 0x81, 0, NONE, NONE, 0},
        {"ZRVK58", make<ZRVK58>(), 14304, 10748, 16, 3.76, 53.78304, 20000, 30, 255, 0, 0x81, 0, {0, 0, 14304, 10748},
         NONE, 0},
        {"ZRVK23C", make<ZRVK23C>(), 6280, 4210, 16, 3.76, 23.6128, 20000, 30, 30, 0, 0x81, 4, {24, 0, 6252, 4176},
         {0, 0, 10, 4176}, 0},
        {"ZRVK48", make<ZRVK48>(), 1624, 1136, 16, 9.0, 14.616, 20000, 30, 30, 0, 0x81, 4, {0, 0, 1624, 1136},
         {0, 0, 10, 1136}, 0},
        {"ZRVK88", make<ZRVK88>(), 6512, 4870, 16, 3.45, 22.4664, 20000, 30, 30, 0, 0x81, 4, {0, 0, 6512, 4870},
         {0, 0, 10, 4870}, 0},
        {"ZRVK82C", make<ZRVK82C>(), 6112, 4120, 16, 5.96, 36.42752, 20000, 30, 30, 0, 0x81, 4, {4, 60, 6072, 4044},
         {0, 0, 10, 4044}, 1},
        {"ZRVK99M", make<ZRVK99M>(), 3016, 3028, 16, 3.76, 11.34016, 20000, 30, 30, 0, 0x81, 1, {0, 60, 3008, 2952},
         {0, 0, 10, 2952}, 1},
        {"ZRVK54C", make<ZRVK54C>(), 3016, 3028, 16, 3.76, 11.34016, 20000, 30, 30, 0, 0x81, 1, {0, 60, 3008, 2952},
         {0, 0, 10, 2952}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<ZRVBASE> cam(row.make());
        EXPECT_EQ(cam->ccdimagew, row.w);
        EXPECT_EQ(cam->ccdimageh, row.h);
        EXPECT_EQ(cam->cambits, row.bits);
        EXPECT_EQ(cam->ccdpixelw, row.pixel);
        EXPECT_EQ(cam->ccdchipw, row.chipw);
        EXPECT_EQ(cam->camtime, row.camtime);
        EXPECT_EQ(cam->camgain, row.gain);
        EXPECT_EQ(cam->camoffset, row.offset);
        EXPECT_EQ(cam->streammode, row.streammode);
        EXPECT_EQ(cam->bulkinep, row.bulkIn);
        EXPECT_EQ(cam->bayerpattern, row.bayer);
        EXPECT_EQ(cam->camddr, row.camddr);
        EXPECT_EQ(cam->flagquit, 1);
        EXPECT_EQ(static_cast<ZRVG3BASE&>(*cam).skipframes, 1);
        uint32_t a[4];
        cam->GetEffectiveArea(&a[0], &a[1], &a[2], &a[3]);
        EXPECT_EQ(std::vector<uint32_t>(a, a + 4), row.effective);
        cam->GetOverScanArea(&a[0], &a[1], &a[2], &a[3]);
        EXPECT_EQ(std::vector<uint32_t>(a, a + 4), row.overscan);
    }
}

// The factory offers a cooled type only once its class is complete; every
// row keeps its id prefix.
TEST(CooledConstruction, FactoryRows) {
    struct FactoryRow {
        uint32_t type;
        uint8_t colour;
        const char* prefix;
        bool built;
    };
    const FactoryRow rows[] = {
        {4054, 0, "ZRVK65-", true},         {4055, 0, "ZRVK39-", true},       {4056, 0, "ZRVK93-", true},
        {4057, 0, "ZRVK35-", true},        {4058, 0, "ZRVK32PRO-", true},    {4059, 0, "ZRVK83-", true},
        {4060, 0, "ZRVK58-", true},         {4062, 1, "ZRVK42C-", true},      {4063, 0, "ZRVK42M-", true},
        {4064, 0, "ZRVG3K36-", true},  {4066, 0, "ZRVK58M-", true},  {4067, 1, "ZRVK58C-", true},
        {4069, 1, "ZRVK23C-", true},  {4070, 1, "ZRVK82C-", true},  {4071, 0, "ZRVK48-", true},
        {4072, 0, "ZRVK88-", true},  {4073, 0, "ZRVK93PRO-", true},  {4078, 1, "ZRVK54C-", true},
        {4079, 0, "ZRVK99M-", true},  {0x6618C603, 1, "ZRVK42CPCIE-", true},
        {0x6618C603, 0, "ZRVK42MPCIE-", true}, {0x6618C414, 1, "ZRVK58CTALO-", true},
        {0x6618C414, 0, "ZRVK58MTALO-", true}, {0x66184043, 0, "ZRVK93PPCIE-", true},
    };
    for (const FactoryRow& r : rows) {
        SCOPED_TRACE(std::to_string(r.type) + "/" + std::to_string(r.colour));
        const ModelRow* row = FindModelRow(r.type, r.colour);
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->prefix, r.prefix);
        EXPECT_EQ(row->create != nullptr, r.built);
    }
}

}  // namespace
