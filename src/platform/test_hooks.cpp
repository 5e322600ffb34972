/*
 * Keeps the test faults in process-wide atomics: each guard's constructor sets one, its destructor
 * turns it off again, and the platform layer reads them through the detail functions.
 */
#include "platform/test_hooks.h"

#include <atomic>

#include "platform/temporaries.h"

namespace tavrel::platform {

namespace {
std::atomic<std::int64_t> g_write_budget{-1};  // negative: no failure
std::atomic<int> g_write_error{0};
std::atomic<bool> g_force_named{false};
}  // namespace

hooks::ScopedWriteFailure::ScopedWriteFailure(std::int64_t bytes, int code) {
    g_write_error = code;
    g_write_budget = bytes;
}

hooks::ScopedWriteFailure::~ScopedWriteFailure() {
    g_write_budget = -1;
    g_write_error = 0;
}

hooks::ScopedNamedTemporaries::ScopedNamedTemporaries(bool force) {
    g_force_named = force;
}

hooks::ScopedNamedTemporaries::~ScopedNamedTemporaries() {
    g_force_named = false;
}

void hooks::ForgetCleanedFolders() {
    detail::ForgetCleanedFolders();
}

int detail::TakeInjectedWriteFailure(std::size_t size) {
    const std::int64_t budget = g_write_budget.load();
    if (budget < 0) return 0;
    // A write larger than what is left fails whole and sets the budget to zero, so every later
    // write of one or more bytes fails too: with a budget of 10, a write of 4 leaves 6, then a
    // write of 8 fails.
    if (static_cast<std::uint64_t>(budget) < size) {
        g_write_budget = 0;
        return g_write_error.load();
    }
    g_write_budget = budget - static_cast<std::int64_t>(size);
    return 0;
}

bool detail::NamedTemporariesForced() {
    return g_force_named.load();
}

}  // namespace tavrel::platform
