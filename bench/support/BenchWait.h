#pragma once
// Waiting in a benchmark for what the app does on its own: runs the main queue and Qt's events
// (a millisecond's pause between rounds, so the wait does not take the core the work needs)
// until `done` or `limitMs` passed; whether `done` came.

#include <functional>

namespace bench {

bool spinUntil(const std::function<bool()> &done, int limitMs);

}  // namespace bench
