#pragma once

namespace dravnik::core {

// ReportBusy: reports are processed one at a time. An input that finds the
// guard held drops its report; the supervision pass skips its turn. Everything
// runs on one event loop, so test-and-set is one step by construction.
class ReportGuard final {
public:
    // Takes the guard; false when it is already held.
    bool tryAcquire()
    {
        if (m_held) {
            return false;
        }
        m_held = true;
        return true;
    }
    void release() { m_held = false; }
    bool held() const { return m_held; }
    // The value as the shared flag reads: -1 while held, 0 otherwise.
    int value() const { return m_held ? -1 : 0; }

    // Holds the guard for a scope and releases it on every exit path.
    class Hold final {
    public:
        explicit Hold(ReportGuard& guard) : m_guard(guard) {}
        ~Hold() { m_guard.release(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        ReportGuard& m_guard;
    };

private:
    bool m_held = false;
};

} // namespace dravnik::core
