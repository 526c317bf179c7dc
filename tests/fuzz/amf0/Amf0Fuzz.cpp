// Feeds arbitrary bytes to the AMF0 reader; whatever it reads must write back and read back equal.
#include "AMF0Serializer.h"
#include "IOBuffer.h"
#include "Variant.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    uint32_t pos = 0;
    while (pos < size) {
        Variant v;
        uint32_t n = AMF0Serializer::Read(data + pos, uint32_t(size - pos), v);
        if (n == 0)
            break;
        pos += n;
        (void)v.ToString();
        IOBuffer out;
        if (!AMF0Serializer::Write(out, v))
            std::abort();
        Variant back;
        if (AMF0Serializer::Read(out.GetPointer(), out.GetAvailableBytesCount(), back) != out.GetAvailableBytesCount())
            std::abort();
        // NaN never equals itself; everything else must survive.
        if (back != v && back.ToString() != v.ToString())
            std::abort();
    }
    return 0;
}
