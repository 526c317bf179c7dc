/*
 * Stores one value as a type tag plus a union, a string or a heap-allocated map, and converts,
 * compares and prints it. The tag decides which storage is meaningful, and a V_MAP tag goes with
 * an allocated MapData, which MakeMap sets up. Subscripts, removal and array pushes go through
 * Find or the key index, while Entries, comparison and printing walk the ordered list. Reading a
 * missing key through a const object gives one shared null value.
 */
#include "Variant.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_map>

// `entries` holds the pairs in insertion order, and `index` maps each key to its position there.
// Both must change together, or lookups reach the wrong entry.
struct Variant::MapData {
    std::vector<std::pair<std::string, Variant>> entries;
    std::unordered_map<std::string, size_t> index;
    bool isArray = false;
    bool isEcma = false;
};

namespace {
// Const lookups return references, so a miss needs an object that outlives the call.
const Variant &nullVariant() {
    static const Variant v;
    return v;
}
const std::vector<std::pair<std::string, Variant>> &noEntries() {
    static const std::vector<std::pair<std::string, Variant>> e;
    return e;
}
// Both range tests depend on the order of VariantType: the signed types must stay adjacent, and so
// must the unsigned ones.
bool isSigned(VariantType t) { return t >= V_INT8 && t <= V_INT64; }
bool isUnsigned(VariantType t) { return t >= V_UINT8 && t <= V_UINT64; }
} // namespace

// Defined here and not in the header because unique_ptr needs the complete MapData to destroy it.
Variant::Variant() = default;
Variant::~Variant() = default;

// The copy is deep: copying MapData copies each entry, which runs this constructor again for
// nested maps.
Variant::Variant(const Variant &other) : _type(other._type), _value(other._value), _string(other._string) {
    if (other._map)
        _map = std::make_unique<MapData>(*other._map);
}

Variant::Variant(Variant &&other) noexcept
    : _type(other._type), _value(other._value), _string(std::move(other._string)), _map(std::move(other._map)) {
    // The source has lost its map, so its tag must not stay V_MAP; the map methods dereference
    // `_map` on the tag alone.
    other._type = V_NULL;
}

Variant &Variant::operator=(const Variant &other) {
    if (this != &other) {
        // Copying first lets a value be assigned from one of its own entries, as in v = v["a"]:
        // the old map is freed only after the copy exists.
        Variant copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Variant &Variant::operator=(Variant &&other) noexcept {
    if (this != &other) {
        _type = other._type;
        _value = other._value;
        _string = std::move(other._string);
        _map = std::move(other._map);
        other._type = V_NULL;
    }
    return *this;
}

Variant::Variant(bool value) : _type(V_BOOL) { _value.b = value; }
// Signed values are widened into `i` and unsigned ones into `u`; the tag alone remembers the
// original width.
Variant::Variant(int8_t value) : _type(V_INT8) { _value.i = value; }
Variant::Variant(int16_t value) : _type(V_INT16) { _value.i = value; }
Variant::Variant(int32_t value) : _type(V_INT32) { _value.i = value; }
Variant::Variant(int64_t value) : _type(V_INT64) { _value.i = value; }
Variant::Variant(uint8_t value) : _type(V_UINT8) { _value.u = value; }
Variant::Variant(uint16_t value) : _type(V_UINT16) { _value.u = value; }
Variant::Variant(uint32_t value) : _type(V_UINT32) { _value.u = value; }
Variant::Variant(uint64_t value) : _type(V_UINT64) { _value.u = value; }
Variant::Variant(double value) : _type(V_DOUBLE) { _value.d = value; }
// A null pointer becomes an empty string, not a V_NULL value.
Variant::Variant(const char *value) : _type(V_STRING), _string(value ? value : "") {}
Variant::Variant(const std::string &value) : _type(V_STRING), _string(value) {}

Variant Variant::Undefined() {
    Variant v;
    v._type = V_UNDEFINED;
    return v;
}

Variant Variant::Timestamp(double milliseconds) {
    // The double constructor fills `_value.d`; only the tag is changed afterwards.
    Variant v(milliseconds);
    v._type = V_TIMESTAMP;
    return v;
}

void Variant::Reset(bool isUndefined) {
    _type = isUndefined ? V_UNDEFINED : V_NULL;
    _value.u = 0;
    _string.clear();
    _map.reset();
}

// Timestamps do not count as numeric, although the numeric conversions below accept them.
bool Variant::IsNumeric() const { return IsInteger() || _type == V_DOUBLE; }
bool Variant::IsInteger() const { return isSigned(_type) || isUnsigned(_type); }
bool Variant::IsArray() const { return _type == V_MAP && _map->isArray; }
bool Variant::IsEcmaArray() const { return _type == V_MAP && _map->isEcma; }

// Does nothing on an existing map, so subscripts can call it each time. Any other value is wiped
// first.
void Variant::MakeMap() {
    if (_type == V_MAP)
        return;
    Reset();
    _type = V_MAP;
    _map = std::make_unique<MapData>();
}

// An existing map keeps its entries and only its flag changes; a scalar is replaced by an empty
// map.
void Variant::IsArray(bool isArray) {
    MakeMap();
    _map->isArray = isArray;
}

void Variant::IsEcmaArray(bool isEcma) {
    MakeMap();
    _map->isEcma = isEcma;
}

Variant::operator bool() const {
    switch (_type) {
    case V_BOOL: return _value.b;
    case V_DOUBLE: return _value.d != 0;
    case V_STRING: return !_string.empty();
    case V_MAP: return MapSize() > 0;
    // Signed integers can be tested through `u` as well, since zero has the same bits in both.
    // Null, undefined and timestamp values give false, while any non-empty string, even "false",
    // gives true.
    default: return IsInteger() ? _value.u != 0 : false;
    }
}

// Numeric conversions saturate instead of overflowing: a peer's double can hold anything.
#define SV_VARIANT_NUMERIC(T)                                                                      \
    Variant::operator T() const {                                                                  \
        double lo = double(std::numeric_limits<T>::min());                                         \
        double hi = double(std::numeric_limits<T>::max());                                         \
        if (isSigned(_type)) {                                                                     \
            if (double(_value.i) < lo) return std::numeric_limits<T>::min();                       \
            if (double(_value.i) > hi) return std::numeric_limits<T>::max();                       \
            return T(_value.i);                                                                    \
        }                                                                                          \
        if (isUnsigned(_type))                                                                     \
            return double(_value.u) > hi ? std::numeric_limits<T>::max() : T(_value.u);            \
        if (_type == V_DOUBLE || _type == V_TIMESTAMP) {                                           \
            double d = _value.d;                                                                   \
            if (std::isnan(d)) return T(0);                                                        \
            if (d <= lo) return std::numeric_limits<T>::min();                                     \
            if (d >= hi) return std::numeric_limits<T>::max();                                     \
            return T(d);                                                                           \
        }                                                                                          \
        if (_type == V_BOOL) return T(_value.b ? 1 : 0);                                           \
        return T(0);                                                                               \
    }
// An int32_t of 300 read as uint8_t gives 255, and -5 read as uint32_t gives 0. Doubles lose their
// fraction, and NaN gives 0 because casting it is undefined. The double test uses >= because the
// int64_t maximum rounds up to 2^63 as a double, which no longer fits the type. Strings are not
// parsed: they give 0, as do maps and null.
SV_VARIANT_NUMERIC(int8_t)
SV_VARIANT_NUMERIC(int16_t)
SV_VARIANT_NUMERIC(int32_t)
SV_VARIANT_NUMERIC(int64_t)
SV_VARIANT_NUMERIC(uint8_t)
SV_VARIANT_NUMERIC(uint16_t)
SV_VARIANT_NUMERIC(uint32_t)
SV_VARIANT_NUMERIC(uint64_t)
#undef SV_VARIANT_NUMERIC

Variant::operator double() const {
    if (isSigned(_type))
        return double(_value.i);
    if (isUnsigned(_type))
        return double(_value.u);
    if (_type == V_DOUBLE || _type == V_TIMESTAMP)
        return _value.d;
    if (_type == V_BOOL)
        return _value.b ? 1 : 0;
    return 0;
}

Variant::operator std::string() const {
    switch (_type) {
    case V_STRING: return _string;
    case V_BOOL: return _value.b ? "true" : "false";
    case V_DOUBLE:
    case V_TIMESTAMP: {
        char buf[64];
        // Three decimals are always written, so 1.5 becomes "1.500".
        std::snprintf(buf, sizeof buf, "%.3f", _value.d);
        return buf;
    }
    default:
        if (isSigned(_type))
            return std::to_string(_value.i);
        if (isUnsigned(_type))
            return std::to_string(_value.u);
        return "";
    }
}

Variant *Variant::Find(const std::string &key) {
    if (_type != V_MAP)
        return nullptr;
    auto it = _map->index.find(key);
    return it == _map->index.end() ? nullptr : &_map->entries[it->second].second;
}

const Variant *Variant::Find(const std::string &key) const {
    // The cast is sound because the non-const Find changes nothing itself.
    return const_cast<Variant *>(this)->Find(key);
}

Variant &Variant::operator[](const std::string &key) {
    MakeMap();
    if (Variant *v = Find(key))
        return *v;
    // The size before the append is the new entry's position: with two entries present, the key
    // maps to 2. Adding a key can reallocate `entries`, so references from earlier subscripts must
    // not be kept across it.
    _map->index.emplace(key, _map->entries.size());
    _map->entries.emplace_back(key, Variant());
    return _map->entries.back().second;
}

Variant &Variant::operator[](const char *key) { return (*this)[std::string(key)]; }
// An index is just its decimal text, so v[3] and v["3"] are the same entry.
Variant &Variant::operator[](uint32_t index) { return (*this)[std::to_string(index)]; }

const Variant &Variant::operator[](const std::string &key) const {
    const Variant *v = Find(key);
    // Chained reads such as v["a"]["b"] also work when "a" is missing, because a subscript on null
    // gives null again.
    return v ? *v : nullVariant();
}

const Variant &Variant::operator[](const char *key) const { return (*this)[std::string(key)]; }
const Variant &Variant::operator[](uint32_t index) const { return (*this)[std::to_string(index)]; }

bool Variant::HasKey(const std::string &key) const { return Find(key) != nullptr; }
bool Variant::HasIndex(uint32_t index) const { return Find(std::to_string(index)) != nullptr; }

void Variant::RemoveKey(const std::string &key) {
    if (_type != V_MAP)
        return;
    auto it = _map->index.find(key);
    if (it == _map->index.end())
        return;
    // The position is taken before the index entry goes away. Later entries then move down one:
    // removing b from a, b, c (0, 1, 2) leaves c at 1. Keys are not renumbered, so an array can be
    // left with a gap.
    size_t at = it->second;
    _map->entries.erase(_map->entries.begin() + long(at));
    _map->index.erase(it);
    for (auto &[k, i] : _map->index)
        if (i > at)
            --i;
}

uint32_t Variant::MapSize() const { return _type == V_MAP ? uint32_t(_map->entries.size()) : 0; }

// Stops at the first gap: keys "0", "1" and "3" give 2.
uint32_t Variant::MapDenseSize() const {
    uint32_t n = 0;
    while (HasIndex(n))
        ++n;
    return n;
}

void Variant::PushToArray(const Variant &value) {
    // A scalar is dropped and becomes an empty array. The value goes to the first free index, so
    // after removing "1" from "0", "1", "2" the next push fills "1", although it comes last in
    // insertion order. An existing plain map is not turned into an array.
    if (_type != V_MAP)
        IsArray(true);
    (*this)[MapDenseSize()] = value;
}

const std::vector<std::pair<std::string, Variant>> &Variant::Entries() const {
    return _type == V_MAP ? _map->entries : noEntries();
}

bool Variant::operator==(const Variant &other) const {
    // Numbers compare by value across types, so int32_t 5, uint8_t 5 and 5.0 are equal. Only mixed
    // kinds go through double.
    if (IsNumeric() && other.IsNumeric()) {
        if (isSigned(_type) && isSigned(other._type))
            return _value.i == other._value.i;
        if (isUnsigned(_type) && isUnsigned(other._type))
            return _value.u == other._value.u;
        return double(*this) == double(other);
    }
    if (_type != other._type)
        return false;
    switch (_type) {
    case V_NULL:
    case V_UNDEFINED: return true;
    case V_BOOL: return _value.b == other._value.b;
    case V_TIMESTAMP: return _value.d == other._value.d;
    case V_STRING: return _string == other._string;
    case V_MAP: {
        // Entry order and the ECMA flag play no part. Keys are unique, so equal sizes and a match
        // for each key here are enough.
        if (_map->isArray != other._map->isArray || _map->entries.size() != other._map->entries.size())
            return false;
        for (auto &[k, v] : _map->entries) {
            const Variant *o = other.Find(k);
            if (!o || *o != v)
                return false;
        }
        return true;
    }
    default: return false;
    }
}

std::string Variant::TypeName(VariantType type) {
    // The names must follow the order of VariantType, since the type is used as the index.
    static const char *names[] = {"V_NULL", "V_UNDEFINED", "V_BOOL", "V_INT8", "V_INT16",
                                  "V_INT32", "V_INT64", "V_UINT8", "V_UINT16", "V_UINT32",
                                  "V_UINT64", "V_DOUBLE", "V_TIMESTAMP", "V_STRING", "V_MAP"};
    return type <= V_MAP ? names[type] : "V_?";
}

std::string Variant::ToString(const std::string &name, uint32_t indent) const {
    std::string pad(indent * 4, ' ');
    std::string head = pad + (name.empty() ? std::string() : name + ": ");
    switch (_type) {
    case V_NULL: return head + "(null)";
    case V_UNDEFINED: return head + "(undefined)";
    case V_STRING: return head + "\"" + _string + "\"";
    case V_MAP: {
        std::string out = head + (IsArray() ? "[" : "{");
        if (_map->entries.empty())
            return out + (IsArray() ? "]" : "}");
        out += "\n";
        // Each child prints its key as its name, one level deeper. A map holding a = 1 gives "{",
        // then "a: 1" indented by four spaces, then "}". There is no newline after the closing
        // bracket; the parent adds it.
        for (auto &[k, v] : _map->entries)
            out += v.ToString(k, indent + 1) + "\n";
        return out + pad + (IsArray() ? "]" : "}");
    }
    default: return head + std::string(*this);
    }
}
