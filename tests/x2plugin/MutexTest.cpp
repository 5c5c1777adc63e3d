// Which operations serialise through the host's mutex: every operation once,
// on hosts with and without a mutex, settings store or facade.
#include <functional>

#include "X2Fixture.h"

namespace x2test {
namespace {

struct Operation {
    const char* name;
    std::function<void(x2::X2Camera&)> run;
    int locks;  // times it takes the mutex
};

// Outputs the operations write into.
test::FakeHostString s;
double d[3];

std::vector<Operation> operations() {
    return {
        {"CCEstablishLink", [](x2::X2Camera& x) { x.CCEstablishLink(0); }, 1},
        {"queryAbstraction", [](x2::X2Camera& x) { void* v = nullptr; x.queryAbstraction(x2::SUBFRAME_ID, &v); }, 1},
        {"currentCameraId", [](x2::X2Camera& x) { x.currentCameraId(); }, 1},
        {"setCameraId", [](x2::X2Camera& x) { x.setCameraId(3); }, 1},
        {"linkedFlag", [](x2::X2Camera& x) { x.linkedFlag(); }, 0},
        {"deviceKind", [](x2::X2Camera& x) { x.deviceKind(); }, 0},
        {"constantSix", [](x2::X2Camera& x) { x.constantSix(); x.constantSixLast(); }, 0},
        {"readoutMode", [](x2::X2Camera& x) { x.readoutMode(); }, 1},
        {"pathTo_rm_FitsOnDisk", [](x2::X2Camera& x) { x.pathTo_rm_FitsOnDisk(nullptr, 0); }, 1},
        {"CCSettings", [](x2::X2Camera& x) { x.CCSettings(0, 0); }, 0},
        {"CCGetChipSize", [](x2::X2Camera& x) { int w, h; x.CCGetChipSize(0, 0, 1, 1, false, w, h); }, 1},
        {"CCGetNumBins", [](x2::X2Camera& x) { int n; x.CCGetNumBins(0, 0, n); }, 1},
        {"CCGetBinSizeFromIndex", [](x2::X2Camera& x) { int u, v; x.CCGetBinSizeFromIndex(0, 0, 0, u, v); }, 1},
        {"CCSetBinnedSubFrame", [](x2::X2Camera& x) { x.CCSetBinnedSubFrame(0, 0, 0, 0, 1, 1); }, 0},
        {"CCSetBinnedSubFrame3", [](x2::X2Camera& x) { x.CCSetBinnedSubFrame3(0, 0, 0, 0, 8, 8); }, 0},
        {"CCMakeExposureState", [](x2::X2Camera& x) { x.CCMakeExposureState(nullptr, 0, 1, 1, 0, false); }, 0},
        {"CCStartExposure", [](x2::X2Camera& x) { x.CCStartExposure(0, 0, 0.1, 1, 0, false); }, 1},
        {"CCStartExposureAdditionalArgInterface",
         [](x2::X2Camera& x) { x.CCStartExposureAdditionalArgInterface(0, 0, 0.2, 1, 0, false, 1); }, 1},
        {"CCIsExposureFinished", [](x2::X2Camera& x) { bool f; x.CCIsExposureFinished(0, 0, f); }, 1},
        {"CCReadoutImage",
         [](x2::X2Camera& x) { std::vector<uint16_t> h(64); x.CCReadoutImage(0, 0, 8, 8, 16, h.data()); }, 1},
        {"CCEndExposure", [](x2::X2Camera& x) { x.CCEndExposure(0, 0, true, false); }, 1},
        {"CCReadoutLine", [](x2::X2Camera& x) { x.CCReadoutLine(0, 0, 0, 0, 0, nullptr); }, 0},
        {"CCDumpLines", [](x2::X2Camera& x) { x.CCDumpLines(0, 0, 0, 0); }, 0},
        {"CCRegulateTemp", [](x2::X2Camera& x) { x.CCRegulateTemp(true, -3); }, 1},
        {"CCQueryTemperature",
         [](x2::X2Camera& x) { bool e; x.CCQueryTemperature(d[0], d[1], nullptr, 0, e, d[2]); }, 1},
        {"CCGetRecommendedSetpoint", [](x2::X2Camera& x) { x.CCGetRecommendedSetpoint(d[0]); }, 1},
        {"CCSetFan", [](x2::X2Camera& x) { x.CCSetFan(true); }, 1},
        {"CCActivateRelays", [](x2::X2Camera& x) { x.CCActivateRelays(1, 1, 1, 1, false); }, 1},
        {"CCPulseOut", [](x2::X2Camera& x) { x.CCPulseOut(1, true, 0); }, 1},
        {"CCSetShutter", [](x2::X2Camera& x) { x.CCSetShutter(true); }, 1},
        {"CCUpdateClock", [](x2::X2Camera& x) { x.CCUpdateClock(); }, 1},
        {"CCSetImageProps", [](x2::X2Camera& x) { x.CCSetImageProps(0, 0, 0, nullptr); }, 0},
        {"CCGetFullDynamicRange", [](x2::X2Camera& x) { uint32_t r; x.CCGetFullDynamicRange(0, 0, r); }, 1},
        {"CCBeforeDownload", [](x2::X2Camera& x) { x.CCBeforeDownload(0, 0); x.CCAfterDownload(0, 0); }, 0},
        {"control presence",
         [](x2::X2Camera& x) {
             x.deviceInfoHasGainControl(s);
             x.deviceInfoHasOffsetControl(s);
             x.deviceInfoHasHighSpeedUSBControl(s);
             x.deviceInfoHasUSBTrafficControl(s);
             x.deviceInfoHasST4Port(s);
             x.deviceInfoHasCool(s);
         },
         6},
        {"deviceInfoBayerType", [](x2::X2Camera& x) { x.deviceInfoBayerType(s); }, 1},
        {"ranges",
         [](x2::X2Camera& x) {
             x.deviceInfoGetGainRange(&d[0], &d[1], &d[2]);
             x.deviceInfoGetOffsetRange(&d[0], &d[1], &d[2]);
             x.deviceInfoGetHighSpeedUSBRange(&d[0], &d[1], &d[2]);
             x.deviceInfoGetUSBTrafficRange(&d[0], &d[1], &d[2]);
             x.deviceInfoGetExposureRange(&d[0], &d[1], &d[2]);
             x.deviceInfoGetWhiteBalanceRedRange(&d[0], &d[1], &d[2]);
             x.deviceInfoGetWhiteBalanceGreenRange(&d[0], &d[1], &d[2]);
             x.deviceInfoGetWhiteBalanceBlueRange(&d[0], &d[1], &d[2]);
         },
         8},
        {"names",
         [](x2::X2Camera& x) {
             x.deviceInfoNameShort(s);
             x.deviceInfoNameLong(s);
             x.deviceInfoDetailedDescription(s);
             x.deviceInfoModel(s);
             x.driverInfoVersion();
         },
         0},
        {"deviceInfoFirmwareVersion", [](x2::X2Camera& x) { x.deviceInfoFirmwareVersion(s); }, 1},
        {"driverInfoDetailedInfo", [](x2::X2Camera& x) { x.driverInfoDetailedInfo(s); }, 1},
        {"filter wheel",
         [](x2::X2Camera& x) {
             int n;
             bool done;
             x.filterCount(n);
             x.startFilterWheelMoveTo(2);
             x.isCompleteFilterWheelMoveTo(done);
             x.endFilterWheelMoveTo();
             x.abortFilterWheelMoveTo();
             x.filterWheelSlot6();
             x.filterWheelSlot7();
         },
         0},
        {"hasNoShutter", [](x2::X2Camera& x) { bool n; x.hasNoShutter(0, 0, n); }, 0},
        {"PixelSize1x1InMicrons", [](x2::X2Camera& x) { x.PixelSize1x1InMicrons(0, 0, d[0], d[1]); }, 0},
        {"extended values",
         [](x2::X2Camera& x) {
             int n;
             x.CCGetExtendedValueCount(0, 0, n);
             x.CCGetExtendedValueName(0, 0, 0, s);
         },
         0},
        {"FITS counts",
         [](x2::X2Camera& x) {
             int n;
             x.countOfIntegerFields(n);
             x.countOfDoubleFields(n);
             x.countOfStringFields(n);
         },
         0},
        {"valueForStringField", [](x2::X2Camera& x) { x.valueForStringField(0, s, s, s); }, 1},
        {"settings",
         [](x2::X2Camera& x) {
             x.LoadAllOptions("ZRVK23C-0A1B");
             x.SaveAllOptions("ZRVK23C-0A1B");
         },
         0},
        {"initModalSettingsDialog", [](x2::X2Camera& x) { x.initModalSettingsDialog(); }, 0},
        // The dialog asks for its own event view, which locks once.
        {"execModalSettingsDialog", [](x2::X2Camera& x) { x.execModalSettingsDialog(); }, 1},
        {"uiEvent", [](x2::X2Camera& x) { test::FakeExchange e; x.uiEvent(&e, "on_timer"); }, 0},
        {"doAddPixelDialogExample", [](x2::X2Camera& x) { int u = 0, v = 0; bool ok; x.doAddPixelDialogExample(u, v, ok); }, 1},
        {"setLinkedFlag", [](x2::X2Camera& x) { x.setLinkedFlag(x.linkedFlag()); }, 0},
        {"CCDisconnect", [](x2::X2Camera& x) { x.CCDisconnect(true); }, 1},
    };
}

class MutexDiscipline : public X2Test, public ::testing::WithParamInterface<test::HostOptions> {};

TEST_P(MutexDiscipline, LockingOperationsAreBalancedAndNeverReentered) {
    const test::HostOptions options = GetParam();
    sdk.add(fullCamera());
    create(options);
    if (services->facade != nullptr) {
        for (int i = 0; i < 2; ++i) services->facade->addDialog().pressOK = false;
    }
    if (options.settings) record.settings["ZRVK23C-0A1B"]["Selected Device"] = "ZRVK23C-0A1B";
    camera->LoadAllOptions("ZRVK23C-0A1B");
    for (const Operation& operation : operations()) {
        SCOPED_TRACE(operation.name);
        const int before = record.locks;
        operation.run(*camera);
        EXPECT_EQ(record.locks - before, options.mutex ? operation.locks : 0);
        EXPECT_EQ(record.locks.load(), record.unlocks.load());
        if (services->mutex != nullptr) {
            EXPECT_FALSE(services->mutex->held());
        }
    }
    // Without a settings store nothing is chosen, so nothing links; with one
    // the table ran linked.
    EXPECT_EQ(sdk.count("SetZORVEXResolution"), options.settings ? 2u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Hosts, MutexDiscipline,
                         ::testing::Values(test::HostOptions{true, true, true}, test::HostOptions{false, true, true},
                                           test::HostOptions{true, false, true}, test::HostOptions{true, true, false}),
                         [](const ::testing::TestParamInfo<test::HostOptions>& info) {
                             const test::HostOptions& o = info.param;
                             if (!o.mutex) return std::string("NoMutex");
                             if (!o.settings) return std::string("NoSettingsStore");
                             if (!o.facade) return std::string("NoFacade");
                             return std::string("AllServices");
                         });

}  // namespace
}  // namespace x2test
