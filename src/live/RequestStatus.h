#pragma once
// The request statuses a model's context reports that the live screens act on.

namespace requeststatus {
constexpr int kFinished = 3;
constexpr int kFailed = 4;
}  // namespace requeststatus
