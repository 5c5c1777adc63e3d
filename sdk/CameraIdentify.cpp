// Which devices are cameras of ours and which model each one is.
#include "sdk/CameraIdentify.h"

#include "core/CYDEV.h"
#include "core/Log.h"
#include "transport/cyapi/CCyUSBDevice.h"

const uint16_t cameravid[CAMERA_ID_TABLE_SIZE] = {
    0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x1618,  // 0..9
    0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x16C0, 0x1618, 0x16C0, 0x1618,  // 10..19
    0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x04B4, 0x1618,  // 20..29
    0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x04B4, 0x1618,  // 30..39
    0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x1618,  // 40..49
    0x1618, 0x1618, 0x04B4, 0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x1618,  // 50..59
    0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x1618,  // 60..69
    0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x1618, 0x1618,  // 70..79
    0x1618,                                                                          // 80
};

const uint16_t camerapid[CAMERA_ID_TABLE_SIZE] = {
    0x0921, 0x8311, 0x6741, 0x6941, 0x6005, 0x1001, 0x1201, 0x8301, 0x6003, 0x1111,  // 0..9
    0x8141, 0x2851, 0x025A, 0x6001, 0x0931, 0x1611, 0x296D, 0x4023, 0x2971, 0xA618,  // 10..19
    0x1501, 0x1651, 0x8321, 0x1621, 0x1671, 0x8303, 0x1631, 0x2951, 0x00F1, 0x296D,  // 20..29
    0x0941, 0x0175, 0x8323, 0x0179, 0x1623, 0x0237, 0x0186, 0x6953, 0x8614, 0x1601,  // 30..39
    0x1633, 0x4201, 0x0225, 0xC175, 0x0291, 0xC179, 0xC225, 0xC291, 0xC164, 0xC166,  // 40..49
    0xC368, 0xC184, 0x8614, 0xF368, 0xA815, 0x5301, 0x1633, 0xC248, 0xC168, 0xC129,  // 50..59
    0x9001, 0x4041, 0xC295, 0x2021, 0xC551, 0x4203, 0x6061, 0xC412, 0xC601, 0x0205,  // 60..69
    0xC414, 0xC36A, 0xC269, 0x0411, 0x0433, 0x0343, 0x4043, 0xC12B, 0x0463, 0xC534,  // 70..79
    0xC493,                                                                          // 80
};

namespace {

// What a product id leads to: a final type, a main series that the camera's
// sub-model answer refines, or one of the two USB 2 refinements.
enum class Match : uint8_t { Final, Series, Zrvg2, Picocam };

struct ProductRow {
    uint16_t pid;
    Match match;
    uint32_t code;
};

constexpr ProductRow PRODUCTS[] = {
    {0x0175, Match::Series, 4000}, {0x0179, Match::Series, 4006}, {0x0186, Match::Series, 4012},
    {0x0205, Match::Series, 4064}, {0x0225, Match::Series, 4018}, {0x0237, Match::Final, 4031},
    {0x025A, Match::Final, 60},    {0x0291, Match::Series, 4024}, {0x0343, Match::Series, 4072},
    {0x0411, Match::Series, 4070}, {0x0433, Match::Series, 4071}, {0x0463, Match::Series, 4075},
    {0x0921, Match::Zrvg2, 0},     {0x0931, Match::Picocam, 0},   {0x0941, Match::Final, 3016},
    {0x1001, Match::Final, 893},   {0x1111, Match::Final, 894},   {0x1201, Match::Final, 613},
    {0x1501, Match::Final, 898},   {0x1601, Match::Final, 16},    {0x1611, Match::Final, 361},
    {0x1621, Match::Final, 901},   {0x1623, Match::Final, 901},   {0x1631, Match::Final, 906},
    {0x1633, Match::Final, 906},   {0x1651, Match::Final, 899},   {0x1671, Match::Final, 902},
    {0x2021, Match::Series, 4055}, {0x2851, Match::Final, 220},   {0x2951, Match::Final, 907},
    {0x296D, Match::Final, 2001},  {0x2971, Match::Final, 221},   {0x4023, Match::Final, 70},
    {0x4041, Match::Series, 4056}, {0x4043, Match::Series, 4073}, {0x4201, Match::Final, 4036},
    {0x4203, Match::Series, 4058}, {0x5301, Match::Final, 4046},  {0x6001, Match::Final, 400},
    {0x6003, Match::Final, 453},   {0x6005, Match::Final, 891},   {0x6061, Match::Series, 4059},
    {0x6741, Match::Final, 895},   {0x6941, Match::Final, 896},   {0x6953, Match::Final, 916},
    {0x8141, Match::Final, 897},   {0x8301, Match::Final, 892},   {0x8303, Match::Final, 905},
    {0x8311, Match::Final, 890},   {0x8321, Match::Final, 900},   {0x8323, Match::Final, 900},
    {0x8614, Match::Final, 9009},  {0x9001, Match::Final, 930},   {0xA618, Match::Final, 1001},
    {0xA815, Match::Final, 903},   {0xC129, Match::Series, 4052}, {0xC12B, Match::Series, 4074},
    {0xC164, Match::Series, 4037}, {0xC166, Match::Series, 4040}, {0xC168, Match::Series, 4050},
    {0xC175, Match::Series, 4003}, {0xC179, Match::Series, 4009}, {0xC184, Match::Series, 4044},
    {0xC225, Match::Series, 4021}, {0xC248, Match::Series, 4047}, {0xC269, Match::Series, 4069},
    {0xC291, Match::Series, 4027}, {0xC295, Match::Series, 4054}, {0xC368, Match::Series, 4042},
    {0xC36A, Match::Series, 4068}, {0xC412, Match::Series, 4060}, {0xC414, Match::Series, 4065},
    {0xC493, Match::Series, 4079}, {0xC534, Match::Series, 4078}, {0xC551, Match::Series, 4057},
    {0xC601, Match::Series, 4061},
};

// A refinement rule: the answer's sub-model and colour (-1: either) give the
// type. The first matching rule of the series wins.
struct SubModelRule {
    uint32_t series;
    int subModel;
    int colour;
    uint32_t type;
};

constexpr int ANY = -1;

constexpr SubModelRule USB3_RULES[] = {
    {4000, ANY, 1, 4002}, {4003, ANY, 0, 4004}, {4003, ANY, 1, 4005}, {4006, 0, 0, 4008}, {4006, 0, 1, 4007},
    {4009, 1, 0, 4049},   {4009, 0, 0, 4010},   {4009, 0, 1, 4011},   {4012, ANY, 1, 4013}, {4018, ANY, 1, 4019},
    {4021, ANY, 1, 4023}, {4024, ANY, 0, 4026}, {4024, ANY, 1, 4025}, {4027, ANY, 0, 4028}, {4027, ANY, 1, 4029},
    {4037, ANY, 0, 4038}, {4037, ANY, 1, 4039}, {4040, ANY, 1, 4041}, {4042, ANY, ANY, 4043},
    {4044, ANY, 0, 4044}, {4044, ANY, 1, 4045}, {4047, ANY, 1, 4048}, {4050, ANY, ANY, 4051},
    {4052, ANY, ANY, 4053}, {4061, ANY, 0, 4063}, {4061, ANY, 1, 4062}, {4065, ANY, 0, 4066},
    {4065, ANY, 1, 4067}, {4075, ANY, 1, 4076}, {4079, ANY, 0, 4079},
};

// Series that are already the model.
constexpr uint32_t USB3_FINAL_SERIES[] = {4054, 4055, 4056, 4057, 4058, 4059, 4060, 4064,
                                          4068, 4069, 4070, 4071, 4072, 4073, 4074, 4078};

// Everything else falls back to the first USB 3 model.
constexpr uint32_t USB3_FALLBACK = 4001;

constexpr SubModelRule ZRVG2_RULES[] = {
    {0, 1, ANY, 3001}, {0, 2, 1, 3015}, {0, 5, 1, 3011}, {0, 5, 0, 3014},
    {0, 6, 0, 3002},   {0, 6, 1, 3003}, {0, 9, ANY, 3012}, {0, 22, ANY, 3008},
};

constexpr SubModelRule PICOCAM_RULES[] = {{0, 7, ANY, 3013}, {0, 6, 0, 3009}, {0, 6, 1, 3010}};

constexpr uint8_t REQ_SUBMODEL = 0xCA;
constexpr uint16_t USB3_SUBMODEL_INDEX = 8;
constexpr uint16_t USB2_SUBMODEL_INDEX = 16;
constexpr uint16_t ANSWER_BYTES = 16;

struct SubModel {
    bool answered;
    uint32_t failure;  // the refinement's result when the camera did not answer
    uint8_t b0;
    uint8_t colour;
};

constexpr SubModel noAnswer(uint32_t failure) { return {false, failure, 0, 0}; }

// Asks the camera which sub-model it is (vendor IN 0xCA, 16 bytes).
SubModel askSubModel(CCyUSBDevice* device, uint16_t index, uint32_t mainseries, bool logSeries) {
    if (device == nullptr) return noAnswer(NO_CAMERA_TYPE);
    // No model has type 0, so the factory turns this camera down.
    if (!device->IsOpen()) return noAnswer(0);
    if (logSeries) ZLOG("ZORVEX|ZORVEX|ZRVG3SeriesMatch|ZRVG3SeriesMatch|mainseries = %d", mainseries);
    uint8_t answer[ANSWER_BYTES] = {};
    if (!CameraVendorIn(device, REQ_SUBMODEL, 0, index, answer, ANSWER_BYTES)) return noAnswer(NO_CAMERA_TYPE);
    return {true, 0, answer[0], answer[1]};
}

template <size_t N>
uint32_t applyRules(const SubModelRule (&rules)[N], uint32_t series, const SubModel& answer, uint32_t otherwise) {
    for (const SubModelRule& r : rules) {
        if (r.series == series && (r.subModel == ANY || r.subModel == answer.b0) &&
            (r.colour == ANY || r.colour == answer.colour)) {
            return r.type;
        }
    }
    return otherwise;
}

}  // namespace

bool CameraVendorIn(CCyUSBDevice* device, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                    uint16_t length) {
    if (device == nullptr || !device->IsOpen()) return false;
    CCyControlEndPoint* endpoint = device->ControlEndPt.get();
    if (endpoint == nullptr) return false;
    endpoint->target = 0;
    endpoint->requestType = 2;
    endpoint->requestCode = request;
    endpoint->value = value;
    endpoint->index = index;
    LONG moved = length;
    return endpoint->ReadRequest(data, moved);
}

uint32_t DeviceIsCYUSBZORVEX(uint32_t index, uint16_t vid, uint16_t pid) {
    for (uint32_t i = 0; i < CAMERA_ID_TABLE_SIZE; ++i) {
        ZLOG("ZORVEX|ZORVEX|DeviceIsCYUSBZORVEX|::search in cameravid[] camerapid  %x,%x,%x,%x", cameravid[i], vid,
             camerapid[i], pid);
        if (cameravid[i] == vid && camerapid[i] == pid) {
            if (index < MAXDEVICE) {
                cydev[index].vid = vid;
                cydev[index].pid = pid;
            }
            ZLOG("ZORVEX|ZORVEX|DeviceIsCYUSBZORVEX|::DeviceIsCYUSBZORVEX index=%d,vid=%x,pid=%x", index, vid, pid);
            return 1;
        }
    }
    ZLOG("ZORVEX|ZORVEX|DeviceIsCYUSBZORVEX|::DeviceIsCYUSBZORVEX index=%d,vid=%x,pid=%x", index, vid, pid);
    return 0;
}

uint32_t ZORVEXSeriesMatch(uint32_t index, CCyUSBDevice* device) {
    const uint16_t pid = index < MAXDEVICE ? cydev[index].pid : 0;
    ZLOG("ZORVEX|ZORVEX|ZORVEXSeriesMatch|current pid is 0x%x", pid);
    for (const ProductRow& row : PRODUCTS) {
        if (row.pid != pid) continue;
        switch (row.match) {
            case Match::Final: return row.code;
            case Match::Series: return ZRVG3SeriesMatch(device, row.code);
            case Match::Zrvg2: return ZRVG2SeriesMatch(device);
            case Match::Picocam: return PICOCAMK26SeriesMatch(device);
        }
    }
    ZLOG("ZORVEX|ZORVEX|ZORVEXSeriesMatch|DeviceType Unknown,current pid is 0x%x", pid);
    return NO_CAMERA_TYPE;
}

uint32_t ZRVG3SeriesMatch(CCyUSBDevice* device, uint32_t mainseries) {
    const SubModel answer = askSubModel(device, USB3_SUBMODEL_INDEX, mainseries, true);
    if (!answer.answered) return answer.failure;
    ZLOG("ZORVEX|ZORVEX|ZRVG3SeriesMatch|ZRVG3SeriesMatch|color = %d", answer.colour);
    for (uint32_t series : USB3_FINAL_SERIES) {
        if (series == mainseries) return series;
    }
    return applyRules(USB3_RULES, mainseries, answer, USB3_FALLBACK);
}

uint32_t ZRVG2SeriesMatch(CCyUSBDevice* device) {
    const SubModel answer = askSubModel(device, USB2_SUBMODEL_INDEX, 0, false);
    if (!answer.answered) return answer.failure;
    return applyRules(ZRVG2_RULES, 0, answer, NO_CAMERA_TYPE);
}

uint32_t PICOCAMK26SeriesMatch(CCyUSBDevice* device) {
    const SubModel answer = askSubModel(device, USB2_SUBMODEL_INDEX, 0, false);
    if (!answer.answered) return answer.failure;
    return applyRules(PICOCAM_RULES, 0, answer, NO_CAMERA_TYPE);
}
