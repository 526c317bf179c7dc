#pragma once
// The 8-byte value of one effect setting. A processor reads the member its setting is typed
// with; a 32-bit member occupies the first four bytes (little-endian) and leaves the others as
// they were.

#include <cstdint>
#include <cstring>

union EffectParamValue {
    float fparam;
    double dparam;
    std::int32_t i32param;
    std::int64_t i64param;
    std::uint64_t bits;
};

inline EffectParamValue effectParamZero() {
    EffectParamValue v;
    v.bits = 0;
    return v;
}
inline EffectParamValue effectParamFloat(float f) {
    EffectParamValue v = effectParamZero();
    v.fparam = f;
    return v;
}
inline EffectParamValue effectParamInt32(std::int32_t i) {
    EffectParamValue v = effectParamZero();
    v.i32param = i;
    return v;
}
inline EffectParamValue effectParamDouble(double d) {
    EffectParamValue v;
    v.dparam = d;
    return v;
}
