#include "sim/bus/FaultPlan.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>


namespace {

using Kind = sim::Fault::Kind;

// One query of the device side and the fault it must meet (nullopt: none).
struct Query {
    bool control;
    uint8_t key;
    std::optional<Kind> expected;
};

struct Case {
    const char* name;
    std::function<void(sim::FaultPlan&)> arm;
    std::vector<Query> queries;
};

TEST(FaultPlan, FaultsMatchTheirKeyAndAreConsumedPerHit) {
    const std::vector<Case> cases = {
        {"control fault only for its request code",
         [](sim::FaultPlan& f) { f.stallControl(0xB5); },
         {{true, 0xB4, std::nullopt}, {false, 0xB5, std::nullopt}, {true, 0xB5, Kind::Stall},
          {true, 0xB5, std::nullopt}}},
        {"any request, twice",
         [](sim::FaultPlan& f) { f.failControl(sim::FaultPlan::kAny, 2); },
         {{true, 0x01, Kind::Fail}, {true, 0xA0, Kind::Fail}, {true, 0x01, std::nullopt}}},
        {"bulk fault only on its endpoint",
         [](sim::FaultPlan& f) { f.holdBulk(0x82); },
         {{false, 0x01, std::nullopt}, {true, 0x82, std::nullopt}, {false, 0x82, Kind::Hold},
          {false, 0x82, std::nullopt}}},
        {"the oldest matching fault wins",
         [](sim::FaultPlan& f) {
             f.failControl(0xB5);
             f.stallControl(sim::FaultPlan::kAny);
             f.holdControl(0xB5);
         },
         {{true, 0xB6, Kind::Stall}, {true, 0xB5, Kind::Fail}, {true, 0xB5, Kind::Hold},
          {true, 0xB5, std::nullopt}}},
        {"no times, no fault",
         [](sim::FaultPlan& f) {
             f.stallControl(sim::FaultPlan::kAny, 0);
             f.failBulk(sim::FaultPlan::kAny, -1);
         },
         {{true, 0xB5, std::nullopt}, {false, 0x82, std::nullopt}}},
        {"a failure after two transfers of its endpoint, others not counted",
         [](sim::FaultPlan& f) { f.failBulk(0x81, 1, 0xC0000004u, 2); },
         {{false, 0x81, std::nullopt}, {false, 0x02, std::nullopt}, {true, 0x81, std::nullopt},
          {false, 0x81, std::nullopt}, {false, 0x81, Kind::Fail}, {false, 0x81, std::nullopt}}},
        {"cleared",
         [](sim::FaultPlan& f) {
             f.stallControl();
             f.shortBulk(0x82, 10);
             f.clear();
         },
         {{true, 0xB5, std::nullopt}, {false, 0x82, std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::FaultPlan plan;
        c.arm(plan);
        for (size_t i = 0; i < c.queries.size(); ++i) {
            SCOPED_TRACE("query " + std::to_string(i));
            const Query& q = c.queries[i];
            std::optional<sim::Fault> fault = q.control ? plan.takeControl(q.key) : plan.takeBulk(q.key);
            ASSERT_EQ(fault.has_value(), q.expected.has_value());
            if (fault) {
                EXPECT_EQ(fault->kind, *q.expected);
            }
        }
    }
}

TEST(FaultPlan, BulkFaultsCarryStatusAndLength) {
    sim::FaultPlan plan;
    plan.failBulk(0x82);
    plan.failBulk(0x82, 1, 0xC0010000u);
    plan.shortBulk(0x82, 100);
    EXPECT_EQ(plan.takeBulk(0x82)->status, 0xC0000004u);
    EXPECT_EQ(plan.takeBulk(0x82)->status, 0xC0010000u);
    std::optional<sim::Fault> cut = plan.takeBulk(0x82);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->kind, Kind::Short);
    EXPECT_EQ(cut->bytes, 100u);
}

// A PCIe card's sends meet only the send faults of their channel, which a
// clear ends as it ends the others.
TEST(FaultPlan, SendFaultsHitOnlySendsOfTheirChannel) {
    sim::FaultPlan plan;
    plan.failSend(2, 2);
    EXPECT_FALSE(plan.takeBulk(2));
    EXPECT_FALSE(plan.takeControl(2));
    EXPECT_FALSE(plan.takeSend(1));
    std::optional<sim::Fault> fault = plan.takeSend(2);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->kind, Kind::Fail);
    EXPECT_EQ(fault->status, 0xC0000001u);
    plan.clear();
    EXPECT_FALSE(plan.takeSend(2));
}

}  // namespace
