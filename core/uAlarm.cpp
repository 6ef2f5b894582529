#include "uAlarm.h"

#include <algorithm>
#include <exception>

#include "uCoreUI.h"

uint64_t TAlarms::Schedule(int32_t Milliseconds, int32_t Kind, TProc Proc)
{
    auto Item = std::make_unique<TOneAlarm>();
    // The division truncates toward zero: a delay below one interval, or a
    // negative one, is due at once and so fires on the next tick.
    Item->Due = double(Ticks) + double(Milliseconds / Interval);
    Item->Proc = std::move(Proc);
    Item->Kind = Kind;
    Item->Id = ++LastId;
    Items.push_back(std::move(Item));
    Count = int32_t(Items.size());
    return LastId;
}

uint64_t TAlarms::SetAlarm(int32_t Milliseconds, TProc Proc)
{
    return Schedule(Milliseconds, 1, std::move(Proc));
}

uint64_t TAlarms::SetWait(int32_t Milliseconds)
{
    Fired = false;
    return Schedule(Milliseconds, 0, nullptr);
}

TOneAlarm *TAlarms::Find(uint64_t Id) const
{
    for (const auto &Item : Items)
        if (Item->Id == Id)
            return Item.get();
    return nullptr;
}

bool TAlarms::IsPending(uint64_t Id) const { return Find(Id) != nullptr; }

bool TAlarms::Cancel(uint64_t Id)
{
    const auto It = std::find_if(Items.begin(), Items.end(), [Id](const auto &Item) { return Item->Id == Id; });
    if (It == Items.end())
        return false;
    Items.erase(It);
    Count = int32_t(Items.size());
    return true;
}

void TAlarms::CancelAll()
{
    Items.clear();
    Count = 0;
}

bool TAlarms::Fire(uint64_t Id, std::string &Error)
{
    TOneAlarm *Item = Find(Id);
    if (Item->Kind == 1) {
        // The procedure may schedule, cancel or fire items itself (a nested
        // tick while it shows a dialog), so it runs from a copy and its item
        // is looked up again afterwards.
        const TProc Proc = Item->Proc;
        Item->Running = true;
        bool Raised = true;
        try {
            if (Proc)
                Proc();
            Raised = false;
        } catch (const std::exception &E) {
            Error = E.what();
        } catch (...) {
            Error = "Unknown error";
        }
        Item = Find(Id);
        if (Item)
            Item->Running = false;
        if (Raised)
            return false;
    } else {
        Fired = true;
    }
    Cancel(Id);
    return true;
}

void TAlarms::OnTimer()
{
    ++Ticks;
    // Only the items pending when the tick began are examined; what their
    // procedures schedule waits for the next tick even when already due.
    std::vector<uint64_t> Pending;
    for (const auto &Item : Items)
        Pending.push_back(Item->Id);
    std::string Error;
    bool Failed = false;
    for (const uint64_t Id : Pending) {
        const TOneAlarm *Item = Find(Id);
        if (!Item || Item->Running || Item->Due > Ticks)
            continue;
        if (!Fire(Id, Error)) {
            Failed = true;
            break;
        }
    }
    // Shown only now: the error dialog may run ticks of its own.
    if (Failed && CoreUI)
        CoreUI->ShowError(Error);
}
