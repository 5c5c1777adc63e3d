// A cooler drive or target the camera did not take goes out again: the set
// whose command failed answers an error, the same value sent again reaches
// the camera, and a third time it is held. Both CCD families send their
// cooler commands on the bulk pipe 0x01 ({1, drive, flags}; the streamed
// cameras' target {2, lo, hi}); the simulated camera fails every write on it
// during the first send. What the camera took is read from its request log
// (a write it answered) and, on the older family, from its cooler.
#include <string>
#include <vector>

#include "sim/ccd/OldCcdCamera.h"
#include "tests/support/CameraApiFixture.h"

namespace {

constexpr uint8_t COOLER_PIPE = 0x01;
constexpr uint8_t DRIVE_COMMAND = 0x01, TARGET_COMMAND = 0x02;
constexpr int COOLER_FAILS_ALWAYS = 1 << 30;
constexpr double COOLER_DRIVE = 100, COOLER_TARGET = -10, NEXT_TARGET = -15;

struct CoolerRow {
    const char* name;
    uint32_t type;
    bool regulatesItself;  // streamed: the camera takes a target; older: the host steps the drive
};

void PrintTo(const CoolerRow& r, std::ostream* os) { *os << r.type; }

const CoolerRow COOLER_ROWS[] = {
    // The ten streamed cameras, on CyUSB: a failed write is recovered and
    // answered as sent.
    {"DXK40", 890, true},
    {"ZRVK59", 899, true},
    {"ZRVK71A", 900, true},
    {"ZRVK38A", 930, true},
    {"ZRVK52A", 901, true},
    {"ZRVK31", 902, true},
    {"ZRVK19", 907, true},
    {"ZRVK57A", 916, true},
    {"ZRVK91A", 903, true},
    {"ZRVK85A", 906, true},
    // The older family: on WinUSB (a failed write answers an error), on
    // CyUSB, one that answers an unchanged drive with an error, and one that
    // keeps the regulation's drive as the last one sent.
    {"ZRVK12WinUsb", 895, false},
    {"ZRVK13CyUsb", 898, false},
    {"ZRVK16S", 892, false},
    {"ZRVK15L", 891, false},
};

class CoolerFixture : public test::CameraApiFixture, public ::testing::WithParamInterface<CoolerRow> {
protected:
    void SetUp() override {
        test::CameraApiFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(open(GetParam().type));
        device->log().clear();
    }

    void failCooler() { device->faults().failBulk(COOLER_PIPE, COOLER_FAILS_ALWAYS); }
    void answerAgain() {
        device->faults().clear();
        device->log().clear();
    }

    // The cooler commands of one kind the camera took since the log was
    // cleared.
    std::vector<std::vector<uint8_t>> taken(uint8_t kind) const {
        std::vector<std::vector<uint8_t>> out;
        for (const sim::LogEntry& e : device->log().entries(sim::LogEntry::Kind::BulkOut)) {
            if (e.endpoint == COOLER_PIPE && e.status == 0 && !e.data.empty() && e.data[0] == kind) {
                out.push_back(e.data);
            }
        }
        return out;
    }
    // Writes on the cooler's pipe the camera did not take.
    size_t failedWrites() const {
        size_t n = 0;
        for (const sim::LogEntry& e : device->log().entries(sim::LogEntry::Kind::BulkOut)) {
            n += e.endpoint == COOLER_PIPE && e.status != 0;
        }
        return n;
    }

    // A drive command the camera took, and its cooler then drives at it.
    void expectDriveTaken(double drive) {
        const std::vector<std::vector<uint8_t>> drives = taken(DRIVE_COMMAND);
        ASSERT_EQ(drives.size(), 1u) << "the drive sent again did not reach the camera";
        EXPECT_EQ(drives[0], (std::vector<uint8_t>{DRIVE_COMMAND, uint8_t(drive), 0x81}));
        if (auto* cam = cameraOf<sim::OldCcdCamera>(*device)) {
            EXPECT_EQ(cam->lastDrive(), uint8_t(drive));
        }
    }

    // A target set or stepped while its command fails; then the same target
    // reaches the camera, and is held once it did.
    void targetSentAgain(double target, const std::function<uint32_t()>& send, bool answersFailure) {
        failCooler();
        const uint32_t failed = send();
        const size_t lost = failedWrites();
        answerAgain();
        ASSERT_EQ(lost, 1u) << "the target was not tried";
        if (answersFailure) {
            EXPECT_EQ(failed, ZORVEX_ERROR) << "the camera took no target";
        }
        EXPECT_EQ(send(), 0u);
        EXPECT_EQ(taken(TARGET_COMMAND).size(), 1u) << "the target sent again did not reach the camera";
        EXPECT_EQ(GetZORVEXParam(h, CONTROL_COOLER), target);
        device->log().clear();
        EXPECT_EQ(send(), 0u);
        EXPECT_TRUE(taken(TARGET_COMMAND).empty()) << "the target the camera took went again";
    }
};

class ManualDriveSentAgain : public CoolerFixture {};
class TargetSentAgain : public CoolerFixture {};
class StepDriveNotInForce : public CoolerFixture {};

// Drive 100 while the camera takes none: an error; 100 again reaches the
// camera; a third time nothing is sent.
TEST_P(ManualDriveSentAgain, TheCameraTakesItOnceItAnswers) {
    failCooler();
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_COOLPWMSET, COOLER_DRIVE), ZORVEX_ERROR) << "the camera took no drive";
    EXPECT_EQ(failedWrites(), 1u) << "the drive was not tried";
    answerAgain();
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_COOLPWMSET, COOLER_DRIVE), 0u);
    ASSERT_NO_FATAL_FAILURE(expectDriveTaken(COOLER_DRIVE));
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_COOLPWM), COOLER_DRIVE);
    device->log().clear();
    SetZORVEXParam(h, CONTROL_COOLPWMSET, COOLER_DRIVE);  // an unchanged drive: some models answer an error
    EXPECT_TRUE(taken(DRIVE_COMMAND).empty()) << "the drive the camera took went again";
}

// The camera's own regulation: a target set, or stepped by
// ControlZORVEXTemp, whose command failed goes out with the next call of
// the same target.
TEST_P(TargetSentAgain, BySetZORVEXParam) {
    ASSERT_NO_FATAL_FAILURE(
        targetSentAgain(COOLER_TARGET, [&] { return SetZORVEXParam(h, CONTROL_COOLER, COOLER_TARGET); }, true));
}

// A target in force first: the step with another one fails. The step
// answers as the camera class does.
TEST_P(TargetSentAgain, ByControlZORVEXTemp) {
    ASSERT_EQ(ControlZORVEXTemp(h, COOLER_TARGET), 0u);
    device->log().clear();
    ASSERT_NO_FATAL_FAILURE(targetSentAgain(NEXT_TARGET, [&] { return ControlZORVEXTemp(h, NEXT_TARGET); }, false));
}

// The host's regulation: a step whose drive the camera did not take is not
// the drive in force, so the program that turns to a manual drive of what
// it read sends it (a model that keeps the step's drive as the last one
// sent would otherwise hold it as unchanged).
TEST_P(StepDriveNotInForce, AManualDriveOfItIsSent) {
    failCooler();
    for (int call = 0; call < 8 && failedWrites() == 0; ++call) ControlZORVEXTemp(h, 0);
    ASSERT_GT(failedWrites(), 0u) << "no step sent a drive";
    const double drive = GetZORVEXParam(h, CONTROL_COOLPWM);
    ASSERT_GE(drive, 1.0) << "the step drives the cooler";
    answerAgain();
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_COOLPWMSET, drive), 0u);
    ASSERT_NO_FATAL_FAILURE(expectDriveTaken(drive));
}

std::vector<CoolerRow> coolerRows(bool regulatesItself) {
    std::vector<CoolerRow> out;
    for (const CoolerRow& r : COOLER_ROWS) {
        if (r.regulatesItself == regulatesItself) out.push_back(r);
    }
    return out;
}

std::string coolerRowName(const ::testing::TestParamInfo<CoolerRow>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Models, ManualDriveSentAgain, ::testing::ValuesIn(COOLER_ROWS), coolerRowName);
INSTANTIATE_TEST_SUITE_P(Models, TargetSentAgain, ::testing::ValuesIn(coolerRows(true)), coolerRowName);
INSTANTIATE_TEST_SUITE_P(Models, StepDriveNotInForce, ::testing::ValuesIn(coolerRows(false)), coolerRowName);

}  // namespace
