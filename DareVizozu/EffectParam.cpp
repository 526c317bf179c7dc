/*
 * Keeps one setting as 64 raw bits in an atomic, so that a reader never sees half of a write. The
 * factories start from zero and use the setters; 64-bit setters replace everything, while 32-bit
 * ones merge into the low half.
 */
#include "EffectParam.h"

#include <cstring>

EffectParam EffectParam::createWithInt32(std::uint32_t v) {
    EffectParam p;
    p.setInt32(v);
    return p;
}
EffectParam EffectParam::createWithInt64(std::uint64_t v) {
    EffectParam p;
    p.setInt64(v);
    return p;
}
EffectParam EffectParam::createWithFloat32(float v) {
    EffectParam p;
    p.setFloat32(v);
    return p;
}
EffectParam EffectParam::createWithFloat64(double v) {
    EffectParam p;
    p.setFloat64(v);
    return p;
}

// A 32-bit member replaces the low four bytes and keeps the high ones.
void EffectParam::setInt32(std::uint32_t v) {
    std::uint64_t old = cep_.load();
    // A failed exchange reloads `old`, so the merge is redone on the current value. Setting 5 over
    // 0x1111111122222222 gives 0x1111111100000005.
    while (!cep_.compare_exchange_weak(old, (old & 0xFFFFFFFF00000000ull) | v)) {
    }
}
void EffectParam::setInt64(std::uint64_t v) { cep_.store(v); }
void EffectParam::setFloat32(float v) {
    std::uint32_t bits;
    // Copies the bit pattern without converting the number: 1.0f becomes 0x3F800000.
    std::memcpy(&bits, &v, 4);
    setInt32(bits);
}
void EffectParam::setFloat64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    cep_.store(bits);
}
EffectParamValue EffectParam::cep() const {
    EffectParamValue v;
    v.bits = cep_.load();
    return v;
}
void EffectParam::setCep(EffectParamValue v) { cep_.store(v.bits); }
