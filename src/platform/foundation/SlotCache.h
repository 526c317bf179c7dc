#pragma once
// fnd::SlotCache: a fixed table of N slots, each keeping the last key met at its hash and an
// answer for it. One slot per hash and no probing: a key that meets another in its slot takes the
// slot over, so the table never grows and a stream of ever-new keys costs one look-up each more
// than working every answer out. Meant for a per-thread `thread_local` table of answers that
// repeat (a joined text, a converted key): it does no locking.
//
// `Key` is stored in the slot; it is compared with and assigned from the probe the caller passes
// (which may be a lighter type, such as a view of bytes the key copies). `Answer` is
// default-constructed in a slot taken over, for the caller to fill.

#include <cstddef>
#include <memory>
#include <utility>

namespace fnd {

template <typename Key, typename Answer, std::size_t N>
class SlotCache {
    static_assert(N > 0 && (N & (N - 1)) == 0, "the slot count is a power of two");

public:
    struct Slot {
        bool filled = false;
        Key key{};
        Answer answer{};
    };

    // The slots live on the heap: a table of short texts is tens of kilobytes, too much for a
    // thread's static storage.
    SlotCache() : slots_(new Slot[N]) {}

    // The answer kept for `key` at `hash`, or null. It stays valid until the next put on the table.
    template <typename Probe>
    Answer *find(std::size_t hash, const Probe &key) {
        Slot &s = slots_[hash & (N - 1)];
        return s.filled && s.key == key ? &s.answer : nullptr;
    }

    // Takes the slot of `hash` over for `key`, with a fresh answer for the caller to fill.
    template <typename Probe>
    Answer &put(std::size_t hash, const Probe &key) {
        Slot &s = slots_[hash & (N - 1)];
        s.key = key;
        s.answer = Answer{};
        s.filled = true;
        return s.answer;
    }

    // The answer for `key`, made by `make()` when the table does not hold it.
    template <typename Probe, typename Make>
    const Answer &get(std::size_t hash, const Probe &key, Make &&make) {
        if (Answer *kept = find(hash, key))
            return *kept;
        // Made before the slot changes, so that a slot never holds a key without its answer.
        Answer made = make();
        return put(hash, key) = std::move(made);
    }

private:
    std::unique_ptr<Slot[]> slots_;
};

}  // namespace fnd
