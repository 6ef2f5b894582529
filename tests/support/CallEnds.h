#pragma once
// A hang detector for calls that must end: the call runs in a thread of its
// own, and the test goes on without it once the limit has passed. The limit
// is far beyond any call's time, even under sanitizers; it measures nothing.
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <utility>

// Whether Call() returned within Limit; its result is then in Result. A call
// that has not returned is left running, detached, on its own copy of
// everything it needs.
template <class TResult, class TCall>
bool EndsWithin(std::chrono::seconds Limit, TCall Call, TResult &Result)
{
    auto Promise = std::make_shared<std::promise<TResult>>();
    std::future<TResult> Future = Promise->get_future();
    std::thread([Promise, Call = std::move(Call)]() mutable { Promise->set_value(Call()); }).detach();
    if (Future.wait_for(Limit) != std::future_status::ready)
        return false;
    Result = Future.get();
    return true;
}
