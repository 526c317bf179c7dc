#include "ValueFields.h"

#include "Value.h"

#include <algorithm>
#include <cstdlib>

ValueFields::ValueFields(std::initializer_list<const char *> keys) {
    if (keys.size() > size_t(kMaxSlots))
        std::abort();   // a programming error: the slot array is fixed
    for (const char *k : keys) {
        sorted_.emplace_back(QString::fromUtf8(k), int(keys_.size()));
        keys_.push_back(sorted_.back().first);
    }
    // fnd::Value keeps dictionary keys in QString order: the same order lets one merge walk
    // match them.
    std::sort(sorted_.begin(), sorted_.end());
}

ValueFields::Read ValueFields::read(const fnd::Value &d) const {
    Read r(d, *this);
    const auto &entries = d.entries();
    auto e = entries.begin();
    auto k = sorted_.begin();
    while (e != entries.end() && k != sorted_.end()) {
        const int c = e->first.compare(k->first);
        if (c < 0) {
            ++e;
        } else if (c > 0) {
            ++k;
        } else {
            r.slots_[size_t(k->second)] = &e->second;
            ++e;
            ++k;
        }
    }
    return r;
}

const fnd::Value &ValueFields::Read::value(int slot) const {
    const fnd::Value *v = slots_[size_t(slot)];
    return v ? *v : fnd::nullValue();
}

QString ValueFields::Read::text(int slot) const {
    const fnd::Value *v = slots_[size_t(slot)];
    if (!v)
        return QString();
    return v->isString() ? v->toString() : v->description();
}

// Text values take the reader's own leading-number rules: asked of the dictionary by key (rare on
// the wire, so the one search is cheap).
std::int64_t ValueFields::Read::integer(int slot) const {
    const fnd::Value *v = slots_[size_t(slot)];
    if (!v)
        return 0;
    if (v->isNumber())
        return v->toInt64();
    return v->isString() ? d_.integerForKey(fields_.keys_[size_t(slot)]) : 0;
}

double ValueFields::Read::real(int slot) const {
    const fnd::Value *v = slots_[size_t(slot)];
    if (!v)
        return 0.0;
    if (v->isNumber())
        return v->toDouble();
    return v->isString() ? d_.doubleForKey(fields_.keys_[size_t(slot)]) : 0.0;
}

bool ValueFields::Read::flag(int slot) const {
    const fnd::Value *v = slots_[size_t(slot)];
    if (!v)
        return false;
    if (v->isNumber())
        return v->toDouble() != 0.0;
    return v->isString() && d_.boolForKey(fields_.keys_[size_t(slot)]);
}
