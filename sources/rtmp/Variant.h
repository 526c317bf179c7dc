// The layer's value tree: scalars, string-keyed maps that keep insertion order (AMF objects are
// order-sensitive on the wire) and integer-indexed arrays. Maps and arrays share one storage; an
// array's keys are the decimal indexes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

enum VariantType : uint8_t {
    V_NULL,
    V_UNDEFINED,
    V_BOOL,
    V_INT8,
    V_INT16,
    V_INT32,
    V_INT64,
    V_UINT8,
    V_UINT16,
    V_UINT32,
    V_UINT64,
    V_DOUBLE,
    V_TIMESTAMP, // milliseconds since the epoch (AMF date)
    V_STRING,
    V_MAP,
};

class Variant {
public:
    Variant();
    Variant(const Variant &other);
    Variant(Variant &&other) noexcept;
    ~Variant();
    Variant(bool value);
    Variant(int8_t value);
    Variant(int16_t value);
    Variant(int32_t value);
    Variant(int64_t value);
    Variant(uint8_t value);
    Variant(uint16_t value);
    Variant(uint32_t value);
    Variant(uint64_t value);
    Variant(double value);
    Variant(const char *value);
    Variant(const std::string &value);

    Variant &operator=(const Variant &other);
    Variant &operator=(Variant &&other) noexcept;

    static Variant Undefined();
    static Variant Timestamp(double milliseconds);

    void Reset(bool isUndefined = false);
    VariantType GetType() const { return _type; }
    bool IsNull() const { return _type == V_NULL; }
    bool IsUndefined() const { return _type == V_UNDEFINED; }
    bool IsBoolean() const { return _type == V_BOOL; }
    bool IsNumeric() const; // any integer or double type
    bool IsInteger() const;
    bool IsString() const { return _type == V_STRING; }
    bool IsTimestamp() const { return _type == V_TIMESTAMP; }
    bool IsMap() const { return _type == V_MAP; } // arrays are maps too
    bool IsArray() const;
    bool IsEcmaArray() const;

    // Makes this an empty map, or an empty array.
    void IsArray(bool isArray);
    void IsEcmaArray(bool isEcma);

    operator bool() const;
    operator int8_t() const;
    operator int16_t() const;
    operator int32_t() const;
    operator int64_t() const;
    operator uint8_t() const;
    operator uint16_t() const;
    operator uint32_t() const;
    operator uint64_t() const;
    operator double() const;
    operator std::string() const;

    // Map access. A non-const subscript turns a scalar into a map and adds a missing key as null.
    Variant &operator[](const std::string &key);
    Variant &operator[](const char *key);
    Variant &operator[](uint32_t index);
    Variant &operator[](int index) { return (*this)[uint32_t(index)]; }
    const Variant &operator[](const std::string &key) const; // null when missing
    const Variant &operator[](const char *key) const;
    const Variant &operator[](uint32_t index) const;
    const Variant &operator[](int index) const { return (*this)[uint32_t(index)]; }

    bool HasKey(const std::string &key) const; // exact case
    bool HasIndex(uint32_t index) const;
    void RemoveKey(const std::string &key);
    uint32_t MapSize() const;
    uint32_t MapDenseSize() const; // consecutive indexes from 0
    void PushToArray(const Variant &value);
    const std::vector<std::pair<std::string, Variant>> &Entries() const;

    bool operator==(const Variant &other) const;
    bool operator!=(const Variant &other) const { return !(*this == other); }

    std::string ToString(const std::string &name = "", uint32_t indent = 0) const;
    static std::string TypeName(VariantType type);

private:
    struct MapData;
    void MakeMap();
    Variant *Find(const std::string &key);
    const Variant *Find(const std::string &key) const;

    VariantType _type = V_NULL;
    union {
        bool b;
        int64_t i;
        uint64_t u;
        double d;
    } _value{};
    std::string _string;
    std::unique_ptr<MapData> _map;
};
