/*
 * Unpacks a tag's letters from the top byte down, stopping at a zero byte or after eight.
 */
#include "ProtocolTypes.h"

std::string TagToString(uint64_t tag) {
    std::string s;
    for (int i = 0; i < 8; ++i) {
        char c = char((tag >> (56 - 8 * i)) & 0xff);
        if (!c)
            break;
        s += c;
    }
    return s;
}
