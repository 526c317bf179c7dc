#pragma once
// The common output rule of the floating-point processors: a value v becomes an 8.24 sample;
// v < -128 gives INT32_MIN, v > 127 gives 0x7F000000, otherwise v x 2^24 truncated.

#include <cstdint>

namespace engine {

inline std::int32_t effectOutputSample(double v) {
    if (v < -128.0) return INT32_MIN;
    if (v > 127.0) return 0x7F000000;
    return std::int32_t(v * 16777216.0);
}
inline double effectInputSample(std::int32_t x) { return double(float(x) * (1.0f / 16777216.0f)); }

}  // namespace engine
