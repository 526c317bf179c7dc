#include "ValueFields.h"

#include "Value.h"

#include <cstdlib>
#include <cstring>

ValueFields::ValueFields(std::initializer_list<const char *> keys) {
    if (keys.size() > size_t(kMaxSlots))
        std::abort();   // a programming error: the slot array is fixed
    table_.fill(-1);
    for (const char *k : keys) {
        const QString key = QString::fromUtf8(k);
        if (slotOf(key) >= 0)
            std::abort();   // a programming error: a field named twice
        const int slot = int(keys_.size());
        keys_.push_back(key);
        std::uint32_t i = hashOf(key) % kTableSize;
        while (table_[i] >= 0)
            i = (i + 1) % kTableSize;
        table_[i] = std::int8_t(slot);
    }
}

std::uint32_t ValueFields::hashOf(QStringView key) {
    std::uint32_t h = std::uint32_t(key.size());
    for (QChar c : key)
        h = h * 31u + c.unicode();
    return h;
}

int ValueFields::slotOf(QStringView key) const {
    // The table is never full (at most half its places are taken), so the probe ends.
    for (std::uint32_t i = hashOf(key) % kTableSize;; i = (i + 1) % kTableSize) {
        const int slot = table_[i];
        if (slot < 0)
            return -1;
        const QString &k = keys_[size_t(slot)];
        if (k.size() == key.size() && std::memcmp(k.constData(), key.data(), size_t(key.size()) * sizeof(QChar)) == 0)
            return slot;
    }
}

ValueFields::Read ValueFields::read(const fnd::Value &d) const {
    Read r(d, *this);
    for (const fnd::ValueEntry &e : d.entries()) {
        const int slot = slotOf(e.first);
        if (slot >= 0)
            r.slots_[size_t(slot)] = &e.second;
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
