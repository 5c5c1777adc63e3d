// The whole cooled family on simulated buses: a camera of every type code
// the family builds, and each of the five PCIe classes behind a card of its
// own (three products, the colour flag choosing the class), plugged a table's
// eight records at a time. Scans find them; each camera found first is
// opened, initialised, read once and closed, then released and unplugged
// before the next, since the 14304 x 10748 cameras alone hold well over a
// GiB of buffers. Each scan makes every found record's frame queue, so a
// batch a case keeps that work (and the case's time) to a third.
#include <algorithm>
#include <string>
#include <vector>

#include "LaterFixture.h"

namespace {

using namespace largecooled;

// On every image, away from the frame counter and the cleared columns.
constexpr Region FAMILY_REGION{96, 64, 32, 16};

struct FamilyMember {
    std::string prefix;
    uint32_t type;      // on USB; 0 behind a PCIe card
    PcieModel pcie;     // behind a card
    uint32_t x0, y0;    // the sensor pixel of the region's first sample
};

// The overscan margins kept (CAM_IGNOREOVERSCANAREA 0).
FamilyMember usbMember(const Model& m) {
    return {m.prefix, m.type, {}, FAMILY_REGION.x, firstRow(m, FAMILY_REGION.y) + m.top};
}
FamilyMember laterMember(const LaterModelRow& m) {
    return {m.prefix, m.type, {}, laterX(m, FAMILY_REGION.x, false, false), laterY(m, FAMILY_REGION.y, false, false)};
}
FamilyMember pcieMember(const PcieModel& p) {
    return {p.prefix, 0, p, FAMILY_REGION.x, firstRow(p.model, FAMILY_REGION.y) + p.model.top};
}

std::vector<FamilyMember> familyMembers() {
    std::vector<FamilyMember> out = {
        pcieMember(K42C_PCIE), pcieMember(K42M_PCIE), pcieMember(TALOM_PCIE), pcieMember(TALOC_PCIE),
        pcieMember(K93PRO_PCIE),
        usbMember(K42C), usbMember(K42M), usbMember(TALOM), usbMember(TALOC),
        usbMember(K36), usbMember(K93), usbMember(K93PRO), usbMember(K39),
        usbMember(K32PRO), usbMember(K83), usbMember(K35),
        laterMember(K23C), laterMember(K48), laterMember(K88), laterMember(K82C), laterMember(K99M), laterMember(K54C),
    };
    // Its single frames show the image from its corner while the overscan is kept.
    out.push_back({K65.prefix, K65.type, {}, FAMILY_REGION.x, FAMILY_REGION.y});
    // Sends its whole output, the region cut on the host.
    out.push_back({"ZRVK58-", 4060, {}, FAMILY_REGION.x, FAMILY_REGION.y});
    return out;
}

constexpr size_t BATCH = MAXDEVICE;

class CooledFamilyLargeSensor : public LargeCooled, public ::testing::WithParamInterface<size_t> {
protected:
    // The camera whose id the scan put first, by its prefix.
    size_t memberOf(const std::vector<FamilyMember>& members, const std::string& found) const {
        for (size_t i = 0; i < members.size(); ++i) {
            if (found.rfind(members[i].prefix, 0) == 0) return i;
        }
        return members.size();
    }

    // Open, initialise, one 16-bit single frame of the region, close.
    void takeOneFrame(const FamilyMember& m) {
        h = OpenZORVEX(id);
        ASSERT_NE(h, nullptr);
        ASSERT_NO_FATAL_FAILURE(initIn(ZORVEX_STREAM_SINGLE));
        Picture p;
        platform::clock::setScale(10);
        singleRegion(1, false, FAMILY_REGION, &p);
        platform::clock::setScale(1);
        if (!HasFatalFailure()) {
            if (m.type == 0) {
                expectPcieSensor(p, 1, m.x0, m.y0);
            } else {
                expectSensor(p, 1, m.x0, m.y0);
            }
        }
        EXPECT_EQ(CloseZORVEX(h), 0u);
        h = nullptr;
    }
};

TEST_P(CooledFamilyLargeSensor, EveryTypeFoundOpenedAndReadOneAtATime) {
    const std::vector<FamilyMember> family = familyMembers();
    const size_t first = GetParam() * BATCH;
    ASSERT_LT(first, family.size());
    const std::vector<FamilyMember> members(family.begin() + first,
                                            family.begin() + std::min(first + BATCH, family.size()));
    std::vector<std::shared_ptr<sim::SimDevice>> plugged;
    for (size_t i = 0; i < members.size(); ++i) {
        const FamilyMember& m = members[i];
        const uint8_t serial = static_cast<uint8_t>(0x10 + first + i);
        plugged.push_back(m.type == 0 ? sim::plugCooledPcieCamera(m.pcie.product, m.pcie.colour, {0x01, serial})
                                      : sim::plugCamera(m.type, "01" + std::to_string(10 + first + i)));
        ASSERT_NE(plugged.back(), nullptr) << m.prefix;
    }
    ASSERT_EQ(InitZORVEXResource(), 0u);
    std::vector<bool> taken(members.size(), false);
    for (size_t left = members.size(); left > 0; --left) {
        ASSERT_EQ(ScanZORVEX(), std::min<size_t>(left, MAXDEVICE));
        ASSERT_EQ(GetZORVEXId(0, id), 0u);
        const size_t i = memberOf(members, id);
        ASSERT_LT(i, members.size()) << id;
        ASSERT_FALSE(taken[i]) << id;
        taken[i] = true;
        SCOPED_TRACE(id);
        device = plugged[i];
        auto* usb = dynamic_cast<sim::CyUsbDriver*>(device.get());
        simcam = usb != nullptr ? dynamic_cast<sim::Usb3Camera*>(&usb->function()) : nullptr;
        ASSERT_NO_FATAL_FAILURE(takeOneFrame(members[i]));
        ASSERT_EQ(ReleaseZORVEXResource(), 0u);
        ASSERT_TRUE(sim::SimBus::instance().unplug(device));
    }
    EXPECT_EQ(ScanZORVEX(), 0u);
}

// The family's batches; the last check fails should the family outgrow them.
INSTANTIATE_TEST_SUITE_P(Batches, CooledFamilyLargeSensor, ::testing::Values(0, 1, 2));

TEST(CooledFamilyBatches, CoverTheFamily) { EXPECT_LE(familyMembers().size(), 3 * BATCH); }

}  // namespace
