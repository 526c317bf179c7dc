#pragma once
// Name matching of the floating-point processors: a name matches the first table name it
// begins with (longer names match); the one character after a per-voice name is the voice digit.

#include <cstring>

namespace engine {

// Answers the table index of the first table name `name` begins with, or -1; *voice is the
// digit after it (its code minus '0'), or -1 past the end of the name.
inline int matchEffectParamName(const char *name, const char *const *table, int tableSize, int *voice) {
    if (!name) return -1;
    for (int i = 0; i < tableSize; ++i) {
        const std::size_t len = std::strlen(table[i]);
        if (std::strncmp(name, table[i], len) == 0) {
            if (voice) *voice = name[len] ? int(name[len]) - int('0') : -1;
            return i;
        }
    }
    return -1;
}

}  // namespace engine
