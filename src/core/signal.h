#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace dravnik::core {

// A minimal observer list: the core tells views and adapters about changes
// without knowing who listens.
template <typename... Args>
class Signal final {
public:
    using Slot = std::function<void(Args...)>;

    void connect(Slot slot) { m_slots.push_back(std::move(slot)); }

    void operator()(Args... args) const
    {
        // Index loop: a slot may connect further slots while we emit.
        for (std::size_t i = 0; i < m_slots.size(); ++i) {
            m_slots[i](args...);
        }
    }

private:
    std::vector<Slot> m_slots;
};

} // namespace dravnik::core
