/*
 * Lets a setting be stored, copied and shared between threads without a lock, since each read or
 * write of its 64 bits is a single atomic step.
 */
#pragma once
// A typed holder of one effect setting (EffectParamValue), read and written as one 8-byte whole.

#include "EffectParamValue.h"

#include <atomic>
#include <cstdint>

class EffectParam {
public:
    EffectParam() = default;
    // Written out because std::atomic cannot be copied; the value is loaded from the source and
    // starts a separate atomic here.
    EffectParam(const EffectParam &o) : cep_(o.cep_.load()) {}
    EffectParam &operator=(const EffectParam &o) {
        cep_.store(o.cep_.load());
        return *this;
    }

    static EffectParam createWithInt32(std::uint32_t v);
    static EffectParam createWithInt64(std::uint64_t v);
    static EffectParam createWithFloat32(float v);
    static EffectParam createWithFloat64(double v);

    void setInt32(std::uint32_t v);
    void setInt64(std::uint64_t v);
    void setFloat32(float v);
    void setFloat64(double v);

    EffectParamValue cep() const;
    void setCep(EffectParamValue v);

private:
    std::atomic<std::uint64_t> cep_{0};
};
