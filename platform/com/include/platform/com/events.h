// Events from an object to its host: connection points and the sinks they call by dispatch id.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <span>

#include "platform/com/dispatch.h"

namespace platform::com {

/// One outgoing interface of an object; sinks are IDispatch objects called by dispatch id.
struct IConnectionPoint : IUnknown {
    static constexpr IID kIid = {
        0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
    using Base = IUnknown;

    /// The identifier of the outgoing interface.
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    /// Connects `sink`, which must answer the outgoing interface or IDispatch
    /// (CONNECT_E_CANNOTCONNECT otherwise); `*cookie` names the connection.
    virtual HRESULT Advise(IUnknown* sink, uint32_t* cookie) = 0;
    /// Disconnects; CONNECT_E_NOCONNECTION for an unknown cookie.
    virtual HRESULT Unadvise(uint32_t cookie) = 0;

protected:
    ~IConnectionPoint() = default;
};

/// An object with outgoing interfaces.
struct IConnectionPointContainer : IUnknown {
    static constexpr IID kIid = {
        0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
    using Base = IUnknown;

    /// The connection point of outgoing interface `iid`, or CONNECT_E_NOCONNECTION.
    virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

/// A connection point that an object keeps for one outgoing interface and fires through.
class ConnectionPoint final : public ComObject<ConnectionPoint, IConnectionPoint> {
public:
    explicit ConnectionPoint(const IID& iid) : iid_(iid) {}

    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT Advise(IUnknown* sink, uint32_t* cookie) override;
    HRESULT Unadvise(uint32_t cookie) override;

    /// Calls member `id` of every connected sink as a method, in the order they connected,
    /// with `args` in natural order; a sink may disconnect while it is called. Sink results
    /// are not reported. S_OK, or E_OUTOFMEMORY.
    HRESULT fire(DISPID id, std::span<Variant> args);
    /// Sinks connected now.
    size_t sinkCount() const;

private:
    IID iid_;
    mutable std::mutex mutex_;
    std::map<uint32_t, ComPtr<IDispatch>> sinks_;
    uint32_t next_ = 1;
};

}  // namespace platform::com
