// The one place where type-tree nodes are made.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "quirram/model/types/type_node.h"

namespace drf {

/// Makes the node of a kind's class. The node belongs to whoever holds it (the types and the
/// nodes above it), so the nodes of a report run go with its items; the factory counts the
/// nodes alive.
class CTypeFactory {
public:
    static CTypeFactory& Instance();

    CTypeFactory() = default;
    CTypeFactory(const CTypeFactory&) = delete;
    CTypeFactory& operator=(const CTypeFactory&) = delete;
    virtual ~CTypeFactory() = default;

    /// A new node of the class of `kind` with the labels, which it takes; null for a kind outside
    /// 1..18.
    NodePtr Create(uint32_t kind, NodeLabels&& labels);

    /// Nodes made by this factory that are still held.
    size_t GetLiveCount() const { return live_->load(); }

private:
    template <typename T, typename... Args>
    NodePtr make(Args&&... args);

    std::shared_ptr<std::atomic<size_t>> live_ = std::make_shared<std::atomic<size_t>>(0);
};

}  // namespace drf
