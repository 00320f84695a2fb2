// Connection points: sinks that an object's events reach by dispatch id.
#include <vector>

#include "platform/com/events.h"

namespace platform::com {

// Keeps the sinks that want an object's events and calls them when one is fired. Advise stores a
// sink under a new cookie, Unadvise removes it by that cookie, and fire goes through the stored
// set. The mutex guards the map and the cookie counter, and events are delivered only after it is
// let go.
HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
    if (!iid) {
        return E_POINTER;
    }
    *iid = iid_;
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, uint32_t* cookie) {
    if (!sink || !cookie) {
        return E_POINTER;
    }
    *cookie = 0;
    return guarded([&] {
        ComPtr<IDispatch> d;
        if (FAILED(sink->QueryInterface(iid_, d.putVoid())) &&
            FAILED(sink->QueryInterface(IID_IDispatch, d.putVoid()))) {
            return CONNECT_E_CANNOTCONNECT;
        }
        std::lock_guard lock(mutex_);
        uint32_t c = next_++;
        sinks_.emplace(c, std::move(d));
        *cookie = c;
        return S_OK;
    });
}

HRESULT ConnectionPoint::Unadvise(uint32_t cookie) {
    ComPtr<IDispatch> gone;  // released outside the lock
    std::lock_guard lock(mutex_);
    auto it = sinks_.find(cookie);
    if (it == sinks_.end()) {
        return CONNECT_E_NOCONNECTION;
    }
    gone = std::move(it->second);
    sinks_.erase(it);
    return S_OK;
}

HRESULT ConnectionPoint::fire(DISPID id, std::span<Variant> args) {
    return guarded([&] {
        std::vector<ComPtr<IDispatch>> sinks;
        {
            // Copying the list lets a sink call Advise or Unadvise during its event without a
            // deadlock; a sink removed meanwhile can still get this event.
            std::lock_guard lock(mutex_);
            for (auto& [cookie, sink] : sinks_) {
                sinks.push_back(sink);
            }
        }
        for (auto& sink : sinks) {
            // A failing sink does not stop the others.
            invoke(sink.get(), id, DISPATCH_METHOD, args, nullptr);
        }
        return S_OK;
    });
}

size_t ConnectionPoint::sinkCount() const {
    std::lock_guard lock(mutex_);
    return sinks_.size();
}

}  // namespace platform::com
