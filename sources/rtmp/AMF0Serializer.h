// AMF0, the encoding of RTMP commands and data messages. Decoding treats its input as hostile:
// lengths are checked against the bytes present and nesting is capped.
#pragma once

#include <cstdint>
#include <string>

class IOBuffer;
class Variant;

#define AMF0_NUMBER 0x00
#define AMF0_BOOLEAN 0x01
#define AMF0_SHORT_STRING 0x02
#define AMF0_OBJECT 0x03
#define AMF0_NULL 0x05
#define AMF0_UNDEFINED 0x06
#define AMF0_MIXED_ARRAY 0x08
#define AMF0_OBJECT_END 0x09
#define AMF0_ARRAY 0x0a
#define AMF0_TIMESTAMP 0x0b
#define AMF0_LONG_STRING 0x0c

class AMF0Serializer {
public:
    static constexpr uint32_t kMaxDepth = 64;

    // Reads one value from the front of [data, data+size); returns the bytes it took, 0 on error
    // (truncated, unknown marker, too deep). `error` says why.
    static uint32_t Read(const uint8_t *data, uint32_t size, Variant &value, std::string *error = nullptr);
    // Reads one value from the buffer's front and consumes it; false (nothing consumed) on error.
    static bool Read(IOBuffer &buffer, Variant &value, std::string *error = nullptr);
    // Appends one value; strings over 65535 bytes go out as long strings, maps as objects (or
    // ECMA arrays when marked so), arrays as strict arrays.
    static bool Write(IOBuffer &buffer, const Variant &value);
    static void WriteShortString(IOBuffer &buffer, const std::string &value, bool withType = true);
};
