#pragma once
// fnd::Value: the one value type for dictionary / array / string / number / data / date trees
// (parsed replies, property lists, user defaults, notification user-info, cache files).
//
// - Copies are cheap: strings and data are implicitly shared, arrays and dictionaries are shared
//   and copied on the first write (copy-on-write), so a tree can be handed between threads by value.
// - Integers keep their exact 64-bit value (signed, or unsigned above INT64_MAX); they never pass
//   through a double. Booleans are their own kind, told apart from numbers.
// - Dictionaries keep their keys sorted, so enumeration order is stable and lookups are
//   logarithmic.
// - The typed reads of parsed replies (`QVMStringForKey`, `integerForKey`, ...) accept a number
//   or its text, as replies send either; the setters store numbers as text, so dictionaries the
//   app writes look like parsed replies.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

class QUrl;

namespace fnd {

class Value;
using ValueArray = std::vector<Value>;
using ValueEntry = std::pair<QString, Value>;

class ValueEntries;

class Value {
public:
    enum class Type : std::uint8_t { Null, Bool, Integer, Real, String, Data, Date, Array, Dictionary };

    Value() noexcept {}               // Null
    Value(std::nullptr_t) noexcept {}
    Value(const Value &o) {
        if (holdsShared(o.type_))
            copyShared(o);
        else
            std::memcpy(static_cast<void *>(this), &o, sizeof(Value));
    }
    // Strings, data and containers move by their bytes: none of them points to itself.
    Value(Value &&o) noexcept {
        std::memcpy(static_cast<void *>(this), &o, sizeof(Value));
        o.type_ = Type::Null;
        o.unsigned_ = false;
        o.i_ = 0;
    }
    Value &operator=(const Value &o);
    Value &operator=(Value &&o) noexcept;
    ~Value() {
        if (holdsShared(type_))
            release();
    }
    Value(bool b);
    Value(int i);
    Value(long i);
    Value(long long i);
    Value(unsigned int i);
    Value(unsigned long i);
    Value(unsigned long long i);
    Value(double r);
    Value(const QString &s);
    Value(const char *utf8);         // UTF-8 text (not data)
    Value(const QByteArray &data);   // data (NSData), not text
    Value(const ValueArray &array);
    Value(ValueArray &&array);
    Value(std::initializer_list<ValueEntry> dict);  // {{"a", 1}, {"b", "x"}}

    static Value date(double secondsSince1970);
    static Value array(ValueArray items = {});
    static Value dictionary();
    // A dictionary from entries in any order; of repeated keys the last one wins.
    static Value dictionaryFromEntries(std::vector<ValueEntry> entries);
    // A dictionary from entries already sorted by key with no key twice (the JSON reader's road;
    // checked in debug builds only).
    static Value dictionaryFromSortedEntries(std::vector<ValueEntry> entries);

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }
    bool isBool() const { return type_ == Type::Bool; }
    bool isInteger() const { return type_ == Type::Integer; }
    bool isReal() const { return type_ == Type::Real; }
    bool isNumber() const { return type_ == Type::Integer || type_ == Type::Real || type_ == Type::Bool; }
    bool isString() const { return type_ == Type::String; }
    bool isData() const { return type_ == Type::Data; }
    bool isDate() const { return type_ == Type::Date; }
    bool isArray() const { return type_ == Type::Array; }
    bool isDictionary() const { return type_ == Type::Dictionary; }
    // True for an integer above INT64_MAX (read it with toUInt64()).
    bool isUnsigned() const { return type_ == Type::Integer && unsigned_; }

    // Direct reads: the value when of that kind, else the fallback. Numbers convert between
    // each other (bool is 0/1); strings are NOT parsed here (use the typed reads for that).
    bool toBool(bool fallback = false) const;
    std::int64_t toInt64(std::int64_t fallback = 0) const;
    std::uint64_t toUInt64(std::uint64_t fallback = 0) const;
    double toDouble(double fallback = 0.0) const;
    QString toString() const;          // the string, or empty
    QByteArray toData() const;         // the data, or empty
    double toDate() const;             // seconds since 1970, or 0

    // NSObject's description: a string as it is, a number's decimal text ("5", "2.5", "1" for
    // true), arrays "(\n    a,\n    b\n)", dictionaries "{\n    k = v;\n}", data "<0a1b>",
    // dates "2013-05-20 14:30:00 +0000", null "<null>".
    QString description() const;

    // ---- arrays ----
    int count() const;                              // elements of an array, entries of a dictionary, else 0
    const Value &at(int index) const;               // Null when out of range or not an array
    const ValueArray &items() const;                // empty when not an array
    void append(const Value &v);                    // makes this an array when Null
    void insert(int index, const Value &v);
    void removeAt(int index);
    void replace(int index, const Value &v);
    ValueArray::const_iterator begin() const { return items().begin(); }
    ValueArray::const_iterator end() const { return items().end(); }

    // ---- dictionaries ----
    const Value &value(const QString &key) const;   // Null when absent or not a dictionary
    const Value &operator[](const QString &key) const { return value(key); }
    bool contains(const QString &key) const;
    void set(const QString &key, const Value &v);   // makes this a dictionary when Null
    void remove(const QString &key);
    QStringList keys() const;                       // sorted
    ValueEntries entries() const;                   // sorted by key; empty when not a dictionary
    // Reads a dotted key path ("content.weibo.new") through nested dictionaries.
    const Value &valueForKeyPath(const QString &path) const;

    bool operator==(const Value &other) const;
    bool operator!=(const Value &other) const { return !(*this == other); }

    // ---- typed reads of parsed replies (the "type" group on dictionaries) ----
    // A string gives itself; a number its decimal text; absent gives a null QString; any other
    // object its description.
    QString QVMStringForKey(const QString &key) const;
    QString stringForKey(const QString &key) const { return QVMStringForKey(key); }
    // A number, or a string read from its start (leading white space, sign, digits); else 0.
    std::int64_t integerForKey(const QString &key) const;
    double floatForKey(const QString &key) const;
    double doubleForKey(const QString &key) const;
    // Leading white space, signs and zeros skipped; true on "Y", "y", "T", "t" or 1-9.
    bool boolForKey(const QString &key) const;
    Value arrayForKey(const QString &key) const;       // the array, else Null
    Value dictionaryForKey(const QString &key) const;  // the dictionary, else Null
    QByteArray dataForKey(const QString &key) const;   // the data, else empty
    QStringList stringArrayForKey(const QString &key) const;  // descriptions of an array's elements
    bool hasStringArrayForKey(const QString &key) const { return arrayForKey(key).isArray(); }
    QUrl URLForKey(const QString &key) const;          // a URL made from a string; else invalid
    bool hasKey(const QString &key) const { return contains(key); }

    // Setters of the "type" group on mutable dictionaries: numbers are stored as text.
    void setInteger(std::int64_t value, const QString &key);   // "%d"
    void setBool(bool value, const QString &key);              // "1" / "0"
    void setFloat(double value, const QString &key);           // "%f": 0.5 -> "0.500000"
    void setDouble(double value, const QString &key);          // "%f"
    void setString(const Value &value, const QString &key);    // nothing for Null; else the string or the description
    // The URL, kept as its full text so that URLForKey gives it back; nothing for an empty URL.
    void setURL(const QUrl &url, const QString &key);
    void setDictionary(const Value &value, const QString &key); // only a dictionary; else unchanged
    void setArray(const Value &value, const QString &key);      // only an array; else unchanged

    // NSObject(type)
    QString stringValue() const { return description(); }
    Value arrayValue() const { return isArray() ? *this : Value(); }
    Value dictionaryValue() const { return isDictionary() ? *this : Value(); }

    // ---- JSON (UTF-8) ----
    // Parses one JSON text. Integers stay exact, "true"/"false" become Bool. On malformed,
    // non-UTF-8, too deeply nested (over 512 levels) input: Null and a message in *error
    // (which is set to empty on success). Never throws.
    static Value fromJson(const QByteArray &utf8, QString *error = nullptr);
    // Compact JSON. Data is written as Base64 text, dates as seconds since 1970.
    QByteArray toJson() const;

    // ---- property lists (libplist) ----
    // Reads an XML or binary property list. Malformed or truncated input: Null and *error.
    static Value fromPlist(const QByteArray &bytes, QString *error = nullptr);
    enum class PlistFormat { Xml, Binary };
    // Null values are dropped from dictionaries and arrays (a property list has no null).
    QByteArray toPlist(PlistFormat format = PlistFormat::Xml) const;

private:
    friend class JsonReader;
    struct Container;  // shared array or dictionary storage
    Container &mutableContainer(Type want);
    static bool holdsShared(Type t) { return t >= Type::String && t != Type::Date; }
    void copyShared(const Value &o);
    // The held string, data or container destroyed; the value Null.
    void release() noexcept;
    // Takes what `o` holds into this value, which holds nothing; `o` is left Null.
    void takeFrom(Value &o) noexcept;
    // The JSON reader's dictionaries: room for `n` entries inside the container itself (one
    // allocation), filled in key order by appendSorted, at most `n` times.
    static Value dictionaryWithRoom(std::uint32_t n);
    void appendSorted(QString key, Value value);

    // One member of the union is alive, chosen by type_: a tree holds many values, and a small
    // value keeps its arrays and dictionaries small enough for the allocator's quick paths.
    Type type_ = Type::Null;
    bool unsigned_ = false;
    union {
        bool b_;
        std::int64_t i_;
        double r_ = 0.0;                     // Real and Date
        QString s_;                          // String
        QByteArray d_;                       // Data
        Container *c_;                       // Array or Dictionary (may be null); counted references
    };
};

// A dictionary's entries, sorted by key: a view that is valid while the dictionary is neither
// changed nor destroyed. A parsed dictionary keeps its entries in its own block, so they are
// handed out as a range rather than as a vector.
class ValueEntries {
public:
    using value_type = ValueEntry;
    using const_iterator = const ValueEntry *;
    using iterator = const_iterator;

    ValueEntries() = default;
    ValueEntries(const ValueEntry *first, std::size_t n) : first_(first), n_(n) {}

    const ValueEntry *begin() const { return first_; }
    const ValueEntry *end() const { return first_ + n_; }
    std::size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    const ValueEntry &operator[](std::size_t i) const { return first_[i]; }
    const ValueEntry &front() const { return first_[0]; }
    const ValueEntry &back() const { return first_[n_ - 1]; }
    bool operator==(const ValueEntries &o) const { return std::equal(begin(), end(), o.begin(), o.end()); }

private:
    const ValueEntry *first_ = nullptr;
    std::size_t n_ = 0;
};

// The shared null value returned by reference for absent keys and indexes.
const Value &nullValue();

}  // namespace fnd
