/*
 * Copies a song and gives the copy its own identity, built from a per-process random seed, the
 * clock and a counter.
 */
#include "EngineSong.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>

std::shared_ptr<EngineSong> EngineSong::copy() const {
    static std::atomic<unsigned> counter{0};
    static const unsigned long long seed = std::random_device{}();
    auto c = std::make_shared<EngineSong>(*this);
    char buf[64];
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    // The counter separates copies made within the same clock tick; its 16 bits repeat after 65536
    // copies.
    std::snprintf(buf, sizeof buf, "%llx%08llx%04x", seed & 0xFFFFFFull, (unsigned long long)now & 0xFFFFFFFFull,
                  counter.fetch_add(1) & 0xFFFF);
    c->hash = buf;
    // Built on the source's uid, so a copy of a copy carries both hashes in its path.
    c->uid = uid + "/" + c->hash;
    return c;
}
