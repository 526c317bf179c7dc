/*
 * Converts between AMF0 bytes and Variant trees, recursing once per nested value in both
 * directions. Decoding runs through a Reader, a cursor over a borrowed byte range: each step
 * checks the bytes left, then advances the position, and the first failure leaves a message and
 * unwinds the whole decode. The public Read functions hand out a value and consume input only when
 * a complete value was decoded. Encoding appends to the buffer as it walks the tree, so a false
 * result can leave part of a value behind.
 */
#include "AMF0Serializer.h"

#include "IOBuffer.h"
#include "Variant.h"

#include <cstring>

namespace {

// The bytes are borrowed and must outlive the reader. pos never passes size, which keeps the
// unsigned subtraction in need from wrapping.
struct Reader {
    const uint8_t *p;
    uint32_t size;
    uint32_t pos = 0;
    std::string error;

    bool need(uint32_t n) {
        // Compares with what is left rather than testing pos + n > size, which could wrap for a
        // length near 4 GB and let it through.
        if (size - pos < n) {
            error = "truncated AMF0 data";
            return false;
        }
        return true;
    }
    // The length prefix is 2 or 4 bytes, big-endian. With 2, the bytes 00 03 66 6F 6F give "foo"
    // and advance pos by 5.
    bool readString(uint32_t lengthBytes, std::string &out) {
        if (!need(lengthBytes))
            return false;
        uint32_t length = lengthBytes == 2 ? ReadU16BE(p + pos) : ReadU32BE(p + pos);
        pos += lengthBytes;
        // The declared length must be present before anything is allocated for it.
        if (!need(length))
            return false;
        out.assign(reinterpret_cast<const char *>(p + pos), length);
        pos += length;
        return true;
    }
    bool readDouble(double &d) {
        if (!need(8))
            return false;
        // Gathers the big-endian bytes into an integer first, so the result does not depend on the
        // machine's byte order: 3F F0 and six zero bytes become 1.0.
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = (bits << 8) | p[pos + i];
        std::memcpy(&d, &bits, 8);
        pos += 8;
        return true;
    }
    // Object and ECMA array bodies: key/value pairs up to the empty key and the end marker.
    bool readProperties(Variant &v, uint32_t depth) {
        for (;;) {
            std::string key;
            if (!readString(2, key))
                return false;
            // An empty key alone does not end the body. If another marker follows, pos stays on it
            // and the value is read as a property with an empty key.
            if (key.empty()) {
                if (!need(1))
                    return false;
                if (p[pos] == AMF0_OBJECT_END) {
                    ++pos;
                    return true;
                }
            }
            Variant child;
            if (!read(child, depth + 1))
                return false;
            v[key] = std::move(child);
        }
    }
    bool read(Variant &v, uint32_t depth) {
        // Each level of nesting is a level of recursion, so this limit bounds the stack that input
        // can use. The outermost value has depth 0, and depth kMaxDepth itself is still accepted.
        if (depth > AMF0Serializer::kMaxDepth) {
            error = "AMF0 nesting too deep";
            return false;
        }
        if (!need(1))
            return false;
        uint8_t marker = p[pos++];
        switch (marker) {
        case AMF0_NUMBER: {
            double d;
            if (!readDouble(d))
                return false;
            v = Variant(d);
            return true;
        }
        case AMF0_BOOLEAN:
            if (!need(1))
                return false;
            v = Variant(p[pos++] != 0);
            return true;
        case AMF0_SHORT_STRING:
        case AMF0_LONG_STRING: {
            std::string s;
            if (!readString(marker == AMF0_SHORT_STRING ? 2 : 4, s))
                return false;
            v = Variant(s);
            return true;
        }
        case AMF0_NULL: v.Reset(); return true;
        case AMF0_UNDEFINED: v.Reset(true); return true;
        case AMF0_OBJECT:
            v.Reset();
            v.IsArray(false);
            return readProperties(v, depth);
        case AMF0_MIXED_ARRAY:
            if (!need(4))
                return false;
            pos += 4; // the count is only a hint; the end marker ends the array
            v.Reset();
            v.IsEcmaArray(true);
            return readProperties(v, depth);
        case AMF0_ARRAY: {
            if (!need(4))
                return false;
            uint32_t count = ReadU32BE(p + pos);
            pos += 4;
            v.Reset();
            v.IsArray(true);
            // Every element takes at least one byte, so a count beyond the bytes left is a lie.
            if (count > size - pos) {
                error = "AMF0 strict array longer than its data";
                return false;
            }
            // The elements carry no keys; their position is the index. The check above stops a
            // count of 1000 with 10 bytes left before any element is read.
            for (uint32_t i = 0; i < count; ++i) {
                Variant child;
                if (!read(child, depth + 1))
                    return false;
                v[i] = std::move(child);
            }
            return true;
        }
        case AMF0_TIMESTAMP: {
            double d;
            if (!readDouble(d) || !need(2))
                return false;
            pos += 2; // time zone, unused by every peer
            v = Variant::Timestamp(d);
            return true;
        }
        default:
            error = "unsupported AMF0 type " + std::to_string(marker);
            return false;
        }
    }
};

} // namespace

// Returns the bytes used, 0 on failure. The marker takes one byte, so success is never 0. Decoding
// goes into a local Variant, and the caller's value stays as it was when the data is bad.
uint32_t AMF0Serializer::Read(const uint8_t *data, uint32_t size, Variant &value, std::string *error) {
    Reader r{data, size, 0, {}};
    Variant v;
    if (!r.read(v, 0)) {
        if (error)
            *error = r.error;
        return 0;
    }
    value = std::move(v);
    return r.pos;
}

bool AMF0Serializer::Read(IOBuffer &buffer, Variant &value, std::string *error) {
    uint32_t n = Read(buffer.GetPointer(), buffer.GetAvailableBytesCount(), value, error);
    // The buffer is advanced only after a full decode, so a truncated value can be tried again
    // from its start once more bytes are there.
    return n > 0 && buffer.Ignore(n);
}

// The length field has 16 bits, so value may hold at most 65535 bytes; Write checks this before
// each call. Property keys are written without the type byte.
void AMF0Serializer::WriteShortString(IOBuffer &buffer, const std::string &value, bool withType) {
    if (withType)
        buffer.ReadFromByte(AMF0_SHORT_STRING);
    buffer.WriteU16BE(uint16_t(value.size()));
    buffer.ReadFromString(value);
}

bool AMF0Serializer::Write(IOBuffer &buffer, const Variant &value) {
    switch (value.GetType()) {
    case V_NULL: buffer.ReadFromByte(AMF0_NULL); return true;
    case V_UNDEFINED: buffer.ReadFromByte(AMF0_UNDEFINED); return true;
    case V_BOOL:
        buffer.ReadFromByte(AMF0_BOOLEAN);
        buffer.ReadFromByte(bool(value) ? 1 : 0);
        return true;
    case V_TIMESTAMP:
        buffer.ReadFromByte(AMF0_TIMESTAMP);
        buffer.WriteDouble(double(value));
        buffer.WriteU16BE(0);
        return true;
    case V_STRING: {
        std::string s = value;
        // 65535 bytes still fit the short form; 65536 take the long one with its 32-bit length.
        if (s.size() > 0xFFFF) {
            if (s.size() > 0xFFFFFFFFu)
                return false;
            buffer.ReadFromByte(AMF0_LONG_STRING);
            buffer.WriteU32BE(uint32_t(s.size()));
            buffer.ReadFromString(s);
        } else {
            WriteShortString(buffer, s);
        }
        return true;
    }
    case V_MAP: {
        if (value.IsArray()) {
            // The count written and the elements that follow both come from n, so they agree; a
            // strict array has no end marker to correct a wrong count.
            uint32_t n = value.MapDenseSize();
            buffer.ReadFromByte(AMF0_ARRAY);
            buffer.WriteU32BE(n);
            for (uint32_t i = 0; i < n; ++i)
                if (!Write(buffer, value[i]))
                    return false;
            return true;
        }
        if (value.IsEcmaArray()) {
            buffer.ReadFromByte(AMF0_MIXED_ARRAY);
            buffer.WriteU32BE(value.MapSize());
        } else {
            buffer.ReadFromByte(AMF0_OBJECT);
        }
        for (auto &[k, v] : value.Entries()) {
            if (k.size() > 0xFFFF)
                return false;
            WriteShortString(buffer, k, false);
            if (!Write(buffer, v))
                return false;
        }
        // A zero key length and the end marker close objects and ECMA arrays alike, the pair
        // readProperties stops at.
        buffer.WriteU16BE(0);
        buffer.ReadFromByte(AMF0_OBJECT_END);
        return true;
    }
    default:
        // Every numeric type goes out as a double, so integers beyond 2^53 may be rounded, and a
        // number read back is a double whatever it was before.
        if (!value.IsNumeric())
            return false;
        buffer.ReadFromByte(AMF0_NUMBER);
        buffer.WriteDouble(double(value));
        return true;
    }
}
