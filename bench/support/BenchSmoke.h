#pragma once
// The smoke pass of a benchmark (SV_BENCH_SMOKE set, as the test run sets it): every benchmark
// runs once on a small input, so one that no longer builds, crashes or hangs fails the tests
// without the run spending minutes measuring. The figures of a smoke pass mean nothing.

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace benchsupport {

inline bool smoke() {
    static const bool on = std::getenv("SV_BENCH_SMOKE") != nullptr;
    return on;
}

// `n` when measuring; `small` in a smoke pass.
inline long sized(long n, long small = 1) { return smoke() ? small : n; }

// The arguments a benchmark is measured over (for ArgsProduct: `all` when measuring, in order);
// a smoke pass runs `smallArg` alone, as the code path is the same for each.
inline std::vector<std::int64_t> args(std::initializer_list<std::int64_t> all, std::int64_t smallArg) {
    return smoke() ? std::vector<std::int64_t>{smallArg} : std::vector<std::int64_t>(all);
}

}  // namespace benchsupport
