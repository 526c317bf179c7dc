#pragma once
// The values of one dictionary by slot number, read in a single walk over its entries. A decoder
// that reads dozens of keys of a small object (a room message, a user record) pays one pass
// over the object's own keys instead of a search per field, and a field that is absent costs
// nothing.
//
// The typed reads give exactly what fnd::Value's `...ForKey` reads give for the same key.

#include <QString>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace fnd {
class Value;
}

class ValueFields {
public:
    static constexpr int kMaxSlots = 64;

    // The keys a decoder reads; slot i is the i-th key.
    ValueFields(std::initializer_list<const char *> keys);

    class Read {
    public:
        bool has(int slot) const { return slots_[size_t(slot)] != nullptr; }
        const fnd::Value &value(int slot) const;        // Null when absent
        QString text(int slot) const;                   // as QVMStringForKey
        std::int64_t integer(int slot) const;           // as integerForKey
        double real(int slot) const;                    // as doubleForKey
        bool flag(int slot) const;                      // as boolForKey

    private:
        friend class ValueFields;
        Read(const fnd::Value &d, const ValueFields &fields) : d_(d), fields_(fields) {}
        const fnd::Value &d_;
        const ValueFields &fields_;
        std::array<const fnd::Value *, kMaxSlots> slots_{};
    };

    // The slots of `d`; all absent when `d` is not a dictionary. `d` must outlive the result.
    Read read(const fnd::Value &d) const;

private:
    // Open addressing over twice the slots: a dictionary's key finds its slot with one hash and,
    // nearly always, one comparison, instead of a merge walk that compares every key it passes.
    static constexpr int kTableSize = 2 * kMaxSlots;
    static std::uint32_t hashOf(QStringView key);
    int slotOf(QStringView key) const;   // -1 when not a field

    std::vector<QString> keys_;                          // by slot
    std::array<std::int8_t, kTableSize> table_;          // slot number, -1 for empty
};
