#pragma once
// The tick scheduler that paces a run. Something outside the core (the main
// window's 100-ms timer, or a test) calls OnTimer once per tick; every item
// whose due tick has come then fires, in the order it was scheduled.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using TProc = std::function<void()>;

// One scheduled item. Kind 1 calls Proc when due; kind 0 only sets the
// scheduler's Fired flag.
class TOneAlarm {
public:
    double Due = 0; // a whole tick number
    TProc Proc;
    int32_t Kind = 0;
    uint64_t Id = 0;      // lets an item be cancelled, and found again after a call
    bool Running = false; // its procedure is being called (a nested tick skips it)
};

class TAlarms {
public:
    // Milliseconds between two ticks; delays are counted in whole ticks.
    const int32_t Interval = 100;

    std::vector<std::unique_ptr<TOneAlarm>> Items;
    int32_t Count = 0; // kept equal to Items.size()
    int32_t Ticks = 0; // ticks counted since creation
    bool Fired = false;

    // Schedules one call of Proc after Milliseconds (at the earliest on the
    // next tick); gives the item's id.
    uint64_t SetAlarm(int32_t Milliseconds, TProc Proc);
    // Clears Fired and schedules an item that sets it when it comes due.
    uint64_t SetWait(int32_t Milliseconds);
    // One tick. A procedure that raises keeps its item, which fires again at
    // the next tick; the error is shown once the tick is over, never thrown.
    void OnTimer();

    bool IsPending(uint64_t Id) const;
    // Removes a pending item; false when there is none with this id.
    bool Cancel(uint64_t Id);
    void CancelAll();

private:
    uint64_t LastId = 0;

    uint64_t Schedule(int32_t Milliseconds, int32_t Kind, TProc Proc);
    TOneAlarm *Find(uint64_t Id) const;
    // Fires one due item; false (with the error's text) when its procedure raised.
    bool Fire(uint64_t Id, std::string &Error);
};
