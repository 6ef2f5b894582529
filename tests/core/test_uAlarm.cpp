/*
 * Tests for TAlarms, a tick-driven scheduler. SetAlarm queues a procedure with a delay in
 * milliseconds and returns an id. Each OnTimer call advances Ticks and runs the items that are
 * due. The cases fix how a delay becomes whole ticks, the firing order, rescheduling from inside a
 * procedure, how an exception is kept and reported, re-entrant ticks, cancelling, and the SetWait
 * flag.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "FakeCoreUI.h"
#include "uAlarm.h"

namespace {

// Ticks until the first call of an item scheduled now; 0 when none in 50 ticks.
int TicksUntilFired(TAlarms &Alarms, int32_t Milliseconds)
{
    int Calls = 0;
    Alarms.SetAlarm(Milliseconds, [&Calls] { ++Calls; });
    for (int T = 1; T <= 50; ++T) {
        Alarms.OnTimer();
        // A procedure called more than once in the same tick gives -1, so duplicate firing cannot
        // pass as an early tick.
        if (Calls > 0)
            return Calls == 1 ? T : -1;
    }
    return 0;
}

} // namespace

TEST(TAlarms, DelayIsCountedInWholeTicks)
{
    // The fraction of a 100 ms tick is dropped, but every item waits at least one tick: 1000 ms
    // fires on tick 10, 250 and 199 on ticks 2 and 1, and zero or negative delays on tick 1.
    const struct {
        int32_t Milliseconds;
        int Tick;
    } Cases[] = {{1000, 10}, {250, 2}, {199, 1}, {100, 1}, {0, 1}, {50, 1}, {-1, 1}, {-250, 1}};
    for (const auto &C : Cases) {
        TAlarms Alarms;
        for (int I = 0; I < 7; ++I) // counting starts from any tick, not from 0
            Alarms.OnTimer();
        EXPECT_EQ(TicksUntilFired(Alarms, C.Milliseconds), C.Tick) << C.Milliseconds << " ms";
        // A fired item leaves both the count and the list.
        EXPECT_EQ(Alarms.Count, 0);
        EXPECT_TRUE(Alarms.Items.empty());
    }
}

TEST(TAlarms, DueItemsFireInScheduledOrderAndLaterOnesKeepTheirPlace)
{
    TAlarms Alarms;
    std::vector<std::string> Calls;
    Alarms.SetAlarm(300, [&] { Calls.push_back("late"); });
    Alarms.SetAlarm(100, [&] { Calls.push_back("first"); });
    Alarms.SetAlarm(500, [&] { Calls.push_back("latest"); });
    Alarms.SetAlarm(0, [&] { Calls.push_back("second"); });
    EXPECT_EQ(Alarms.Count, 4);

    // The 100 ms and 0 ms items are both due on tick 1, so they run in the order they were
    // scheduled, not in delay order.
    Alarms.OnTimer();
    EXPECT_EQ(Calls, (std::vector<std::string>{"first", "second"}));
    ASSERT_EQ(Alarms.Count, 2);
    // Due is an absolute tick number: 300 ms scheduled at tick 0 is due at tick 3.
    EXPECT_EQ(Alarms.Items[0]->Due, 3);
    EXPECT_EQ(Alarms.Items[1]->Due, 5);

    for (int I = 0; I < 4; ++I)
        Alarms.OnTimer();
    EXPECT_EQ(Calls, (std::vector<std::string>{"first", "second", "late", "latest"}));
    EXPECT_EQ(Alarms.Count, 0);
    EXPECT_EQ(Alarms.Ticks, 5);
}

TEST(TAlarms, WhatAProcedureSchedulesWaitsForTheNextTick)
{
    TAlarms Alarms;
    int Steps = 0;
    std::function<void()> StepProc = [&] {
        ++Steps;
        // The copy queued while the procedure runs is due on the next tick, so each tick runs it
        // exactly once and Count stays at 1.
        Alarms.SetAlarm(0, StepProc);
    };
    Alarms.SetAlarm(0, StepProc);
    for (int I = 1; I <= 3; ++I) {
        Alarms.OnTimer();
        EXPECT_EQ(Steps, I);
        EXPECT_EQ(Alarms.Count, 1);
    }
}

TEST(TAlarms, FailingItemIsKeptAndReportedAfterTheTick)
{
    TFakeCoreUI UI;
    TAlarms Alarms;
    int Attempts = 0;
    std::vector<std::string> Calls;
    Alarms.SetAlarm(0, [&] {
        Calls.push_back("step");
        if (++Attempts == 1)
            throw std::runtime_error("Block failed");
    });
    Alarms.SetAlarm(0, [&] { Calls.push_back("other"); });

    // The thrown item stays queued, and its message reaches the UI only after the tick ends.
    Alarms.OnTimer();
    // Nothing after the failing item is examined in this tick.
    EXPECT_EQ(Calls, (std::vector<std::string>{"step"}));
    EXPECT_EQ(Alarms.Count, 2);
    EXPECT_EQ(UI.Errors, (std::vector<std::string>{"Block failed"}));

    // The retry succeeds, the waiting item runs after it, and no second error is shown.
    Alarms.OnTimer();
    EXPECT_EQ(Calls, (std::vector<std::string>{"step", "step", "other"}));
    EXPECT_EQ(Alarms.Count, 0);
    EXPECT_EQ(UI.Errors.size(), 1u);
}

TEST(TAlarms, ErrorIsShownWhenTheTickIsOverAndItsDialogMayTick)
{
    // The error dialog of the toolkit runs ticks of its own while it is open.
    struct TTickingUI : TFakeCoreUI {
        TAlarms *Alarms = nullptr;
        void ShowError(const std::string &Text) override
        {
            TFakeCoreUI::ShowError(Text);
            // The retry happens inside this nested tick, so one outer tick gives two attempts.
            Alarms->OnTimer();
        }
    } UI;
    TAlarms Alarms;
    UI.Alarms = &Alarms;
    int Attempts = 0;
    Alarms.SetAlarm(0, [&] {
        if (++Attempts == 1)
            throw std::runtime_error("Block failed");
    });
    Alarms.OnTimer();
    EXPECT_EQ(Attempts, 2);
    EXPECT_EQ(Alarms.Count, 0);
    EXPECT_EQ(UI.Errors.size(), 1u);
}

TEST(TAlarms, NestedTickDoesNotCallARunningItemAgain)
{
    TAlarms Alarms;
    int Calls = 0, OtherCalls = 0;
    Alarms.SetAlarm(0, [&] {
        ++Calls;
        // The inner tick skips the item still running but runs the other one.
        Alarms.OnTimer(); // a modal window opened by the procedure
    });
    Alarms.SetAlarm(0, [&] { ++OtherCalls; });
    Alarms.OnTimer();
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(OtherCalls, 1);
    EXPECT_EQ(Alarms.Count, 0);
}

TEST(TAlarms, WaitSetsFiredAndCancelledItemsNeverFire)
{
    TAlarms Alarms;
    // Fired is preset so that SetWait is seen to clear it.
    Alarms.Fired = true;
    Alarms.SetWait(200);
    EXPECT_FALSE(Alarms.Fired);
    int Calls = 0;
    const uint64_t Id = Alarms.SetAlarm(100, [&] { ++Calls; });
    EXPECT_TRUE(Alarms.IsPending(Id));
    EXPECT_TRUE(Alarms.Cancel(Id));
    // An id that is already cancelled is no longer found.
    EXPECT_FALSE(Alarms.Cancel(Id));
    Alarms.OnTimer();
    EXPECT_FALSE(Alarms.Fired);
    // A 200 ms wait sets Fired on the second tick, not the first.
    Alarms.OnTimer();
    EXPECT_TRUE(Alarms.Fired);
    EXPECT_EQ(Calls, 0);
    EXPECT_EQ(Alarms.Count, 0);
}
