#pragma once
// The document window's closing announcement. A window that hands out its IChildD
// (and its database) announces here that it is closing, before it frees either, so
// that whoever still holds them lets go. Holders register a handler and remove it
// when they go themselves. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "data/ichild.h"

namespace tovk {

using TChildClosingHandler = std::function<void(IChildD* child)>;

namespace detail {
struct ChildClosingRegistry {
    std::map<int32_t, TChildClosingHandler> handlers;
    int32_t next = 1;
};
inline ChildClosingRegistry& ChildClosingHandlers() {
    static ChildClosingRegistry registry;
    return registry;
}
}  // namespace detail

// Registers a handler; the id removes it again.
inline int32_t AddChildClosingHandler(TChildClosingHandler handler) {
    auto& r = detail::ChildClosingHandlers();
    const int32_t id = r.next++;
    r.handlers.emplace(id, std::move(handler));
    return id;
}

inline void RemoveChildClosingHandler(int32_t id) { detail::ChildClosingHandlers().handlers.erase(id); }

// Called by the closing window with its own interface. Each handler registered when
// the announcement starts and still registered when its turn comes hears it once;
// handlers may remove themselves or others meanwhile.
inline void AnnounceChildClosing(IChildD* child) {
    auto& r = detail::ChildClosingHandlers();
    std::vector<int32_t> ids;
    ids.reserve(r.handlers.size());
    for (const auto& [id, handler] : r.handlers) ids.push_back(id);
    for (int32_t id : ids) {
        auto it = r.handlers.find(id);
        if (it == r.handlers.end()) continue;
        TChildClosingHandler handler = it->second;  // a copy: the handler may remove itself
        handler(child);
    }
}

}  // namespace tovk
