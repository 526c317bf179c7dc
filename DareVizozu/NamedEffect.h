#pragma once
// An effect whose name is its class's kName and whose copy is a plain copy of the whole object.

#include "CPP_Effect.h"

#include <memory>

template <typename Derived>
class NamedEffect : public CPP_Effect {
public:
    const char *className() const override { return Derived::kName; }
    std::unique_ptr<CPP_Effect> clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived &>(*this));
    }
};
