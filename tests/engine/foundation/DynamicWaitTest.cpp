// The back-off schedule on the simulated test clock, where sleeping only
// moves virtual time on.
#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "CommonUnit.h"
#include "InstallSimulatedHost.h"

namespace {

using namespace std::chrono_literals;
using platform::sim::SimulatedClock;
using platform::sim::SimulatedHost;

class DynamicWaitTest : public testing::Test {
protected:
    std::shared_ptr<SimulatedHost> host = platform::sim::InstallSimulatedHostForTest();
    SimulatedClock& clock = host->Clock();

    // Runs `count` waits back to back and returns what each slept.
    std::vector<uint32_t> Waits(TDYNAMIC_WAIT& wait, int count) {
        clock.ClearSleeps();
        for (int i = 0; i < count; ++i) wait.Wait();
        std::vector<uint32_t> slept;
        for (const auto& record : clock.Sleeps()) slept.push_back(record.milliseconds);
        return slept;
    }

    static std::vector<uint32_t> Repeated(uint32_t milliseconds, int count) {
        return std::vector<uint32_t>(count, milliseconds);
    }
};

TEST_F(DynamicWaitTest, QuickWaitsGoThroughTheThreeBands) {
    TDYNAMIC_WAIT wait;
    EXPECT_EQ(Waits(wait, 21), Repeated(250, 21));
    EXPECT_EQ(Waits(wait, 61), Repeated(2000, 61));
    EXPECT_EQ(Waits(wait, 40), Repeated(5000, 40));
}

TEST_F(DynamicWaitTest, APauseOfMoreThanTwoSecondsStartsAgain) {
    const struct {
        const char* name;
        std::chrono::nanoseconds pause;
        uint32_t nextSleep;
    } cases[] = {
        {"exactly two seconds continues", 2s, 2000},
        {"one tick more starts again", 2s + 100ns, 250},
        {"a long pause starts again", 1h, 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDYNAMIC_WAIT wait;
        Waits(wait, 21);  // band 0 used up
        clock.Advance(c.pause);
        EXPECT_EQ(Waits(wait, 1), std::vector<uint32_t>{c.nextSleep});
    }
}

TEST_F(DynamicWaitTest, ANewSequenceCountsFromTheStart) {
    TDYNAMIC_WAIT wait;
    Waits(wait, 100);  // deep in the last band
    clock.Advance(3s);
    std::vector<uint32_t> expected = Repeated(250, 21);
    expected.push_back(2000);
    EXPECT_EQ(Waits(wait, 22), expected);
}

TEST_F(DynamicWaitTest, WithoutACounterEveryWaitIsShort) {
    clock.SetFrequencyAvailable(false);
    TDYNAMIC_WAIT wait;
    EXPECT_EQ(Waits(wait, 30), Repeated(250, 30));
}

TEST_F(DynamicWaitTest, AFailedCounterReadCountsAsInsideTheSequence) {
    TDYNAMIC_WAIT wait;
    Waits(wait, 21);
    clock.Advance(10s);  // would start again if the counter could be read
    clock.FailNextCounterReads(1);
    EXPECT_EQ(Waits(wait, 1), std::vector<uint32_t>{2000});
}

}  // namespace
