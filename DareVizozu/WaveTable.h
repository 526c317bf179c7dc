#pragma once
// Fills a modulation table with one period of a sine or a triangle between min and max,
// starting at a phase (radians). Integer tables round half away from zero.

#include "DBuffer.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace engine {

enum WaveKind { kWaveSine = 0, kWaveTriangle = 1 };

template <typename T>
void fillWaveTable(WaveKind kind, DBuffer<T> &table, std::int32_t length, double min, double max, double phase) {
    if (length <= 0) return;
    const unsigned offset = unsigned(double(length) * (phase / M_PI * 0.5) + 0.5);
    for (std::int32_t i = 0; i < length; ++i) {
        const std::int64_t p = (std::int64_t(offset) + i) % length;
        double d;
        if (kind == kWaveSine) {
            d = (std::sin(double(p) / double(length) * 2.0 * M_PI) + 1.0) * 0.5;
        } else {
            d = 2.0 * double(p) / double(length);
            const std::int64_t q = (4 * p) / length;
            if (q == 0) d = d + 0.5;
            else if (q == 1 || q == 2) d = 1.5 - d;
            else d = d - 1.5;
        }
        const double v = (max - min) * d + min;
        if constexpr (std::is_floating_point_v<T>) table[i] = T(v);
        else table[i] = T(v >= 0 ? v + 0.5 : v - 0.5);
    }
}

}  // namespace engine
