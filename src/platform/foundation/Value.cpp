/*
 * Implements a tagged value for trees of scalars, text, arrays and dictionaries, with conversion,
 * comparison and printing. The type tag picks the live union member; arrays and dictionaries sit
 * in a reference-counted Container that copies of a value share. Calls such as append, insert, set
 * and remove go through mutableContainer, which gives the value a container of its own before
 * anything changes, while reads hand out references or views into the shared one. Dictionary
 * lookups are binary searches, so code that builds or edits a dictionary has to keep its keys
 * sorted and unique. The keyed readers and setters at the end build on value() and set().
 */
#include "Value.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <new>

namespace fnd {

// Arrays and dictionaries live in one shared container; a Value that writes to a container shared
// with another copy, or to a dictionary kept in place, clones it first.
//
// A dictionary read from JSON keeps its entries right after the container in the same block
// (`fixed` of them, room for `room`): one allocation a dictionary instead of two, and its entries
// next to their header. Every other container keeps them in `dict`.
struct Value::Container {
    // Starts at 1 for the value that called make(), so that caller stores the pointer without a
    // retain().
    std::atomic<std::int32_t> refs{1};
    std::uint32_t fixed = 0;
    std::uint32_t room = 0;
    ValueArray array;
    std::vector<ValueEntry> dict;  // sorted by key, unique keys

    ValueEntry *inPlace() { return reinterpret_cast<ValueEntry *>(this + 1); }
    // A nonzero `fixed` means the entries are in the block and `dict` is empty; the two stores are
    // not used together. With `fixed` at 0, even a container made with room reads as the empty
    // `dict`.
    ValueEntries entries() {
        return fixed ? ValueEntries(inPlace(), fixed) : ValueEntries(dict.data(), dict.size());
    }

    // The space for `room` entries is raw memory. A slot becomes an object only when appendSorted
    // constructs it there, which is why `fixed` counts live entries and `room` only the capacity.
    static Container *make(std::uint32_t room = 0) {
        // inPlace() starts the entries at the first byte after the container, so its size must be
        // a multiple of their alignment or they would be misaligned.
        static_assert(sizeof(Container) % alignof(ValueEntry) == 0, "entries follow the container");
        void *block = ::operator new(sizeof(Container) + room * sizeof(ValueEntry));
        auto *c = new (block) Container;
        c->room = room;
        return c;
    }
    void retain() { refs.fetch_add(1, std::memory_order_relaxed); }
    void drop() {
        // The release half publishes this owner's earlier accesses, and the acquire half lets the
        // last owner see them all before it destroys the contents.
        if (refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        // The container's destructor knows nothing of the entries behind it, so they are destroyed
        // by hand, and only the `fixed` ones that were constructed.
        for (std::uint32_t i = 0; i < fixed; ++i)
            inPlace()[i].~ValueEntry();
        // Memory came from a plain operator new with extra room, so the destructor call and the
        // deallocation are separate steps, matching make().
        this->~Container();
        ::operator delete(static_cast<void *>(this));
    }
};

namespace {

// Gives items() something to return by reference when the value holds no array.
const ValueArray &emptyArray() {
    static const ValueArray a;
    return a;
}

// Binary search in a sorted entry list: the entry, or null.
const ValueEntry *findKey(ValueEntries d, const QString &key) {
    // Finds the first entry whose key is not less than `key`. With keys a, c and a search for b it
    // stops at c, so the equality test below is needed to report a miss.
    auto it = std::lower_bound(d.begin(), d.end(), key,
                               [](const ValueEntry &e, const QString &k) { return e.first < k; });
    return (it != d.end() && it->first == key) ? it : nullptr;
}

// Reads a decimal number from the start of a text the way the app's string-to-number reads do:
// leading white space, an optional sign, digits (0 when there are none).
std::int64_t leadingInteger(const QString &s) {
    // Traced on " -12abc": the space is skipped, the sign sets `neg`, the digits give v = 12, the
    // letter ends the loop and the result is -12.
    int i = 0, n = int(s.size());
    while (i < n && s[i].isSpace())
        ++i;
    bool neg = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        neg = s[i] == '-';
        ++i;
    }
    // Accumulate in unsigned and saturate, as the platform's reads do.
    std::uint64_t v = 0;
    bool overflow = false;
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i) {
        std::uint64_t digit = std::uint64_t(s[i].unicode() - '0');
        // Tests whether v * 10 + digit would pass the unsigned maximum before computing it, since
        // unsigned arithmetic would wrap silently. Once set, `overflow` stays set, so later digits
        // cannot undo the saturation.
        if (v > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            overflow = true;
        else
            v = v * 10 + digit;
    }
    if (neg) {
        // The negative range reaches one further than the positive one: a magnitude of
        // 9223372036854775808 is still exact. It is returned as the minimum directly, because it
        // has no positive int64 to negate.
        if (overflow || v > std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1)
            return std::numeric_limits<std::int64_t>::min();
        return v == std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                   ? std::numeric_limits<std::int64_t>::min()
                   : -std::int64_t(v);
    }
    if (overflow || v > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return std::numeric_limits<std::int64_t>::max();
    return std::int64_t(v);
}

double leadingDouble(const QString &s) {
    QByteArray b = s.toLatin1();
    const char *p = b.constData();
    // White space is skipped here, although strtod would do it too, so that the check below sees
    // the first real character.
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    // Only decimal forms: no hex, no inf/nan words.
    const char *q = p;
    if (*q == '+' || *q == '-')
        ++q;
    // Stops strtod from accepting words such as "inf" or "nan"; text that starts with neither a
    // digit nor a point reads as 0.
    if (!((*q >= '0' && *q <= '9') || *q == '.'))
        return 0.0;
    char *end = nullptr;
    double d = std::strtod(p, &end);
    // A number too large for a double comes back from strtod as infinity and is turned into 0, so
    // "1e999" reads as 0 while "2.5kg" reads as 2.5.
    return std::isfinite(d) ? d : 0.0;
}

// Only the first character after white space, signs and zeros decides. " +007" stops at 7 and is
// true; "0.5" stops at the point and is false; "000" runs out of text and is false.
bool leadingBool(const QString &s) {
    int i = 0, n = int(s.size());
    while (i < n && s[i].isSpace())
        ++i;
    while (i < n && (s[i] == '+' || s[i] == '-'))
        ++i;
    while (i < n && s[i] == '0')
        ++i;
    if (i >= n)
        return false;
    QChar c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

QString realText(double r) {
    // The shortest text that reads back as the same double ("2.5", "0.1", "1e+20").
    if (std::isnan(r))
        return QStringLiteral("nan");
    if (std::isinf(r))
        return r > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // Whole numbers print without a point or exponent, so 5.0 gives "5". The size limit also keeps
    // the cast within the int64 range.
    if (r == std::floor(r) && std::fabs(r) < 1e15)
        return QString::number(std::int64_t(r));
    return QString::number(r, 'g', QLocale::FloatingPointShortest);
}

QString dateText(double secs) {
    // Dates from damaged files can be anything: keep them within what a date can show.
    double ms = std::isfinite(secs) ? std::clamp(std::floor(secs * 1000.0), -1e17, 1e17) : 0.0;
    QDateTime t = QDateTime::fromMSecsSinceEpoch(std::int64_t(ms), QTimeZone::utc());
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

// Text made only of letters, digits and _ . $ / : prints bare. Anything else, such as the hyphen
// in a-b or a space, asks for quotes, and so does empty text, which would otherwise be invisible.
bool needsQuotes(const QString &s) {
    if (s.isEmpty())
        return true;
    for (QChar c : s)
        if (!(c.isLetterOrNumber() || c == '_' || c == '.' || c == '$' || c == '/' || c == ':'))
            return true;
    return false;
}

QString quotedIfNeeded(const QString &s) {
    if (!needsQuotes(s))
        return s;
    QString q = s;
    // Backslashes are doubled first; the other way round, the backslashes added before quote marks
    // would be doubled as well.
    q.replace('\\', QStringLiteral("\\\\")).replace('"', QStringLiteral("\\\""));
    return '"' + q + '"';
}

// Declared ahead because describe and describeElement call each other, one round for each level of
// nesting.
void describe(const Value &v, int indent, QString &out, bool nested);

void describeElement(const Value &v, int indent, QString &out) {
    if (v.isString())
        out += quotedIfNeeded(v.toString());
    else
        describe(v, indent, out, true);
}

// Appends to `out` instead of returning text, so a whole tree is built in one string. The caller
// has already written the padding before the first line; `indent` serves the inner lines and the
// closing bracket.
void describe(const Value &v, int indent, QString &out, bool nested) {
    const QString pad(indent * 4, ' ');
    const QString inner((indent + 1) * 4, ' ');
    switch (v.type()) {
    case Value::Type::Null:
        out += QStringLiteral("<null>");
        break;
    case Value::Type::Bool:
        out += v.toBool() ? '1' : '0';
        break;
    case Value::Type::Integer:
        out += v.isUnsigned() ? QString::number(v.toUInt64()) : QString::number(v.toInt64());
        break;
    case Value::Type::Real:
        out += realText(v.toDouble());
        break;
    case Value::Type::String:
        out += nested ? quotedIfNeeded(v.toString()) : v.toString();
        break;
    case Value::Type::Data: {
        QByteArray hex = v.toData().toHex();
        out += '<';
        // Eight hex digits are four bytes, so six bytes 0a1b2c3d4e5f print as <0a1b2c3d 4e5f>.
        for (int i = 0; i < hex.size(); i += 8) {
            if (i)
                out += ' ';
            out += QString::fromLatin1(hex.mid(i, 8));
        }
        out += '>';
        break;
    }
    case Value::Type::Date:
        out += dateText(v.toDate());
        break;
    case Value::Type::Array: {
        out += QStringLiteral("(\n");
        const auto &items = v.items();
        for (size_t i = 0; i < items.size(); ++i) {
            out += inner;
            describeElement(items[i], indent + 1, out);
            // Array elements are separated by commas, with none after the last, whereas each
            // dictionary entry below ends in a semicolon.
            out += (i + 1 < items.size()) ? QStringLiteral(",\n") : QStringLiteral("\n");
        }
        out += pad + ')';
        break;
    }
    case Value::Type::Dictionary: {
        out += QStringLiteral("{\n");
        for (const auto &e : v.entries()) {
            out += inner + quotedIfNeeded(e.first) + QStringLiteral(" = ");
            describeElement(e.second, indent + 1, out);
            out += QStringLiteral(";\n");
        }
        out += pad + '}';
        break;
    }
    }
}

}  // namespace

const Value &nullValue() {
    static const Value n = Value();
    return n;
}

// Expects this value to hold nothing, as in the copy constructor: whatever was in the union is
// overwritten without being destroyed. Strings and data must be built with placement new because
// no such object exists in the union yet.
void Value::copyShared(const Value &o) {
    type_ = o.type_;
    unsigned_ = o.unsigned_;
    switch (o.type_) {
    case Type::String: new (&s_) QString(o.s_); break;
    case Type::Data: new (&d_) QByteArray(o.d_); break;
    default:
        c_ = o.c_;
        if (c_)
            c_->retain();
        break;
    }
}

// Example: v = v.at(0). Releasing v first could destroy the array that holds the element being
// assigned, so a separate copy keeps it alive through release().
Value &Value::operator=(const Value &o) {
    if (this != &o) {
        // Copied first: `o` may live inside what this value holds.
        Value copy(o);
        release();
        takeFrom(copy);
    }
    return *this;
}

Value &Value::operator=(Value &&o) noexcept {
    if (this != &o) {
        Value taken(std::move(o));   // `o` may live inside what this value holds
        release();
        takeFrom(taken);
    }
    return *this;
}

// Leaves a valid Null behind, so takeFrom or a new container can follow, and a second call does
// nothing.
void Value::release() noexcept {
    switch (type_) {
    case Type::String: s_.~QString(); break;
    case Type::Data: d_.~QByteArray(); break;
    case Type::Array:
    case Type::Dictionary:
        if (c_)
            c_->drop();
        break;
    default: break;
    }
    type_ = Type::Null;
    unsigned_ = false;
    i_ = 0;
}

// Ownership moves with the bytes. `o` must be marked Null afterwards, or both values would destroy
// the same string or drop the same reference.
void Value::takeFrom(Value &o) noexcept {
    std::memcpy(static_cast<void *>(this), &o, sizeof(Value));
    o.type_ = Type::Null;
    o.unsigned_ = false;
    o.i_ = 0;
}

Value::Value(bool b) : type_(Type::Bool) { b_ = b; }
Value::Value(int i) : type_(Type::Integer) { i_ = i; }
Value::Value(long i) : type_(Type::Integer) { i_ = i; }
Value::Value(long long i) : type_(Type::Integer) { i_ = i; }
Value::Value(unsigned int i) : type_(Type::Integer) { i_ = std::int64_t(i); }
// Delegates so that a 64-bit unsigned long also gets the range check that sets the unsigned flag.
Value::Value(unsigned long i) : Value((unsigned long long)i) {}
Value::Value(unsigned long long i) : type_(Type::Integer) {
    i_ = std::int64_t(i);
    // The bits are kept as they are and the flag tells how to read them: 2^63 is stored as the
    // int64 minimum with the flag set. Smaller numbers leave it clear, so an unsigned 5 equals a
    // signed 5.
    unsigned_ = i > std::uint64_t(std::numeric_limits<std::int64_t>::max());
}
Value::Value(double r) : type_(Type::Real) { r_ = r; }
Value::Value(const QString &s) : type_(Type::String), s_(s) {}
Value::Value(const char *utf8) : type_(Type::String), s_(QString::fromUtf8(utf8)) {}
Value::Value(const QByteArray &data) : type_(Type::Data), d_(data) {}
Value::Value(const ValueArray &array) : type_(Type::Array), c_(Container::make()) { c_->array = array; }
Value::Value(ValueArray &&array) : type_(Type::Array), c_(Container::make()) { c_->array = std::move(array); }
Value::Value(std::initializer_list<ValueEntry> dict) : type_(Type::Dictionary), c_(Container::make()) {
    // Going through set() sorts the keys, and a repeated key keeps its last value.
    for (const auto &e : dict)
        set(e.first, e.second);
}

Value Value::date(double secondsSince1970) {
    Value v;
    v.type_ = Type::Date;
    v.r_ = secondsSince1970;
    return v;
}

Value Value::array(ValueArray items) { return Value(std::move(items)); }

Value Value::dictionary() {
    Value v;
    v.c_ = Container::make();
    v.type_ = Type::Dictionary;
    return v;
}

Value Value::dictionaryFromEntries(std::vector<ValueEntry> entries) {
    // The sort must be stable: equal keys stay in the order given, which makes the last of a run
    // the last one supplied.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ValueEntry &a, const ValueEntry &b) { return a.first < b.first; });
    // Keep the last of each run of equal keys.
    size_t w = 0;
    // Compacts in place, `r` reading and `w` writing. From b=1, a=2, b=3 the sort gives a=2, b=1,
    // b=3; b=1 is skipped because its neighbour has the same key, b=3 moves to slot 1, and the
    // list is cut to two.
    for (size_t r = 0; r < entries.size(); ++r) {
        if (r + 1 < entries.size() && entries[r + 1].first == entries[r].first)
            continue;
        if (w != r)
            entries[w] = std::move(entries[r]);
        ++w;
    }
    entries.resize(w);
    Value v;
    v.c_ = Container::make();
    v.type_ = Type::Dictionary;
    v.c_->dict = std::move(entries);
    return v;
}

Value Value::dictionaryFromSortedEntries(std::vector<ValueEntry> entries) {
    // Looks for neighbours that are not strictly increasing, so it catches duplicates as well as
    // wrong order. In builds without asserts, unsorted input would go in and make lookups miss
    // keys that are present.
    Q_ASSERT(std::adjacent_find(entries.begin(), entries.end(), [](const ValueEntry &a, const ValueEntry &b) {
                 return !(a.first < b.first);
             }) == entries.end());
    Value v;
    v.c_ = Container::make();
    v.type_ = Type::Dictionary;
    v.c_->dict = std::move(entries);
    return v;
}

Value Value::dictionaryWithRoom(std::uint32_t n) {
    Value v;
    v.c_ = Container::make(n);
    v.type_ = Type::Dictionary;
    return v;
}

// Writes straight into the container without mutableContainer, so it is meant for a dictionary
// still being filled and not yet copied; a copy would see the new entries too.
void Value::appendSorted(QString key, Value value) {
    Q_ASSERT(type_ == Type::Dictionary && c_ && c_->fixed < c_->room && c_->dict.empty());
    Q_ASSERT(c_->fixed == 0 || c_->inPlace()[c_->fixed - 1].first < key);
    new (c_->inPlace() + c_->fixed) ValueEntry(std::move(key), std::move(value));
    // Counted only after the entry is constructed, so drop() does not run a destructor on raw
    // memory.
    ++c_->fixed;
}

// Returns a container that this value alone owns and whose entries are in `dict`. A value of
// another type loses its contents here, so callers check the type first and let only Null change
// kind.
Value::Container &Value::mutableContainer(Type want) {
    if (type_ != want) {
        release();
        c_ = Container::make();
        type_ = want;
    } else if (!c_) {
        c_ = Container::make();
    } else if (c_->fixed || c_->refs.load(std::memory_order_acquire) > 1) {
        Container *own = Container::make();
        own->array = c_->array;
        const ValueEntries e = c_->entries();
        // Copies one level only: nested arrays and dictionaries gain a reference and are cloned
        // when they are written themselves.
        own->dict.assign(e.begin(), e.end());
        // The old container is dropped only after its entries are copied, because this may be its
        // last reference.
        c_->drop();
        c_ = own;
    }
    return *c_;
}

bool Value::toBool(bool fallback) const {
    switch (type_) {
    case Type::Bool: return b_;
    case Type::Integer: return i_ != 0;
    case Type::Real: return r_ != 0.0;
    default: return fallback;
    }
}

std::int64_t Value::toInt64(std::int64_t fallback) const {
    switch (type_) {
    case Type::Bool: return b_ ? 1 : 0;
    // An unsigned integer is above the int64 maximum by definition, so it saturates instead of
    // showing its bits as a negative number.
    case Type::Integer: return unsigned_ ? std::numeric_limits<std::int64_t>::max() : i_;
    case Type::Real:
        if (!std::isfinite(r_))
            return fallback;
        // The bound is 2^63. Values at or past it are caught before the cast, which is undefined
        // out of range; the rest are cut toward zero, so -2.7 gives -2.
        if (r_ >= 9.2233720368547758e18)
            return std::numeric_limits<std::int64_t>::max();
        if (r_ <= -9.2233720368547758e18)
            return std::numeric_limits<std::int64_t>::min();
        return std::int64_t(r_);
    default: return fallback;
    }
}

std::uint64_t Value::toUInt64(std::uint64_t fallback) const {
    // Integers are handled apart so that the upper half of the unsigned range survives; through
    // toInt64 it would be capped. Negative ones give 0.
    if (type_ == Type::Integer)
        return unsigned_ ? std::uint64_t(i_) : (i_ < 0 ? 0 : std::uint64_t(i_));
    std::int64_t v = toInt64(-1);
    if (v < 0)
        return type_ == Type::Null || type_ == Type::String ? fallback : 0;
    return std::uint64_t(v);
}

double Value::toDouble(double fallback) const {
    switch (type_) {
    case Type::Bool: return b_ ? 1.0 : 0.0;
    case Type::Integer: return unsigned_ ? double(std::uint64_t(i_)) : double(i_);
    case Type::Real: return r_;
    default: return fallback;
    }
}

QString Value::toString() const { return type_ == Type::String ? s_ : QString(); }
QByteArray Value::toData() const { return type_ == Type::Data ? d_ : QByteArray(); }
double Value::toDate() const { return type_ == Type::Date ? r_ : 0.0; }

QString Value::description() const {
    QString out;
    describe(*this, 0, out, false);
    return out;
}

// ---- arrays ----

int Value::count() const {
    if ((type_ != Type::Array && type_ != Type::Dictionary) || !c_)
        return 0;
    return type_ == Type::Array ? int(c_->array.size()) : int(c_->entries().size());
}

const Value &Value::at(int index) const {
    if (type_ != Type::Array || !c_ || index < 0 || size_t(index) >= c_->array.size())
        return nullValue();
    return c_->array[size_t(index)];
}

const ValueArray &Value::items() const {
    return (type_ == Type::Array && c_) ? c_->array : emptyArray();
}

void Value::append(const Value &v) {
    if (type_ != Type::Array && type_ != Type::Null)
        return;
    mutableContainer(Type::Array).array.push_back(v);
}

void Value::insert(int index, const Value &v) {
    if (type_ != Type::Array && type_ != Type::Null)
        return;
    auto &a = mutableContainer(Type::Array).array;
    // Out-of-range positions are pulled to the nearest end: -1 inserts at the front, and 99 in a
    // list of three appends.
    index = std::clamp(index, 0, int(a.size()));
    a.insert(a.begin() + index, v);
}

void Value::removeAt(int index) {
    // Checked before mutableContainer, so a call that changes nothing does not clone a shared
    // array.
    if (type_ != Type::Array || index < 0 || index >= count())
        return;
    auto &a = mutableContainer(Type::Array).array;
    a.erase(a.begin() + index);
}

void Value::replace(int index, const Value &v) {
    if (type_ != Type::Array || index < 0 || index >= count())
        return;
    mutableContainer(Type::Array).array[size_t(index)] = v;
}

// ---- dictionaries ----

const Value &Value::value(const QString &key) const {
    if (type_ != Type::Dictionary || !c_)
        return nullValue();
    const ValueEntry *e = findKey(c_->entries(), key);
    return e ? e->second : nullValue();
}

bool Value::contains(const QString &key) const {
    return type_ == Type::Dictionary && c_ && findKey(c_->entries(), key);
}

void Value::set(const QString &keyIn, const Value &vIn) {
    if (type_ != Type::Dictionary && type_ != Type::Null)
        return;
    // Both may live in this dictionary, which the copy below may free.
    const QString key = keyIn;
    const Value v = vIn;
    auto &d = mutableContainer(Type::Dictionary).dict;
    // lower_bound gives either the matching entry or the place where the key belongs, so inserting
    // there keeps the list sorted.
    auto it = std::lower_bound(d.begin(), d.end(), key,
                               [](const ValueEntry &e, const QString &k) { return e.first < k; });
    if (it != d.end() && it->first == key)
        it->second = v;
    else
        d.insert(it, ValueEntry(key, v));
}

void Value::remove(const QString &keyIn) {
    if (!contains(keyIn))
        return;
    const QString key = keyIn;   // may live in this dictionary, which the copy below may free
    auto &d = mutableContainer(Type::Dictionary).dict;
    auto it = std::lower_bound(d.begin(), d.end(), key,
                               [](const ValueEntry &e, const QString &k) { return e.first < k; });
    // No end check is needed: contains() found the key above, and cloning keeps every entry.
    d.erase(it);
}

QStringList Value::keys() const {
    QStringList out;
    for (const auto &e : entries())
        out << e.first;
    return out;
}

ValueEntries Value::entries() const {
    return (type_ == Type::Dictionary && c_) ? c_->entries() : ValueEntries();
}

const Value &Value::valueForKeyPath(const QString &path) const {
    const Value *v = this;
    // Each part is looked up in the value found so far, so "a.b" reads b inside a. Arrays are not
    // walked, and a key that itself contains a dot cannot be reached this way.
    for (const QString &part : path.split('.')) {
        v = &v->value(part);
        if (v->isNull())
            return nullValue();
    }
    return *v;
}

bool Value::operator==(const Value &o) const {
    // Kinds are not converted for comparison: integer 1, real 1.0 and true are three different
    // values.
    if (type_ != o.type_)
        return false;
    switch (type_) {
    case Type::Null: return true;
    case Type::Bool: return b_ == o.b_;
    // The flag has to match too: the largest unsigned integer has the same bits as -1.
    case Type::Integer: return i_ == o.i_ && unsigned_ == o.unsigned_;
    case Type::Real: return r_ == o.r_;
    case Type::Date: return r_ == o.r_;
    case Type::String: return s_ == o.s_;
    case Type::Data: return d_ == o.d_;
    case Type::Array:
        // Copies that still share a container are equal without walking the tree.
        if (c_ == o.c_)
            return true;
        return items() == o.items();
    case Type::Dictionary:
        if (c_ == o.c_)
            return true;
        return entries() == o.entries();
    }
    return false;
}

// ---- typed reads ----

QString Value::QVMStringForKey(const QString &key) const {
    const Value &v = value(key);
    switch (v.type_) {
    // value() gives Null both for an absent key and for a stored null, so contains() tells them
    // apart: the first yields a null QString, the second "<null>".
    case Type::Null: return contains(key) ? v.description() : QString();
    case Type::String: return v.s_;
    default: return v.description();
    }
}

std::int64_t Value::integerForKey(const QString &key) const {
    const Value &v = value(key);
    if (v.isString())
        return leadingInteger(v.s_);
    if (v.isNumber())
        return v.toInt64();
    return 0;
}

// The detour through float drops the precision a float lacks, so 0.1 comes back as about
// 0.100000001.
double Value::floatForKey(const QString &key) const { return double(float(doubleForKey(key))); }

double Value::doubleForKey(const QString &key) const {
    const Value &v = value(key);
    if (v.isString())
        return leadingDouble(v.s_);
    if (v.isNumber())
        return v.toDouble();
    return 0.0;
}

bool Value::boolForKey(const QString &key) const {
    const Value &v = value(key);
    if (v.isString())
        return leadingBool(v.s_);
    // Numbers are compared with zero as a whole, so a stored 0.5 is true, while the text "0.5" is
    // false by leadingBool.
    if (v.isNumber())
        return v.toDouble() != 0.0;
    return false;
}

Value Value::arrayForKey(const QString &key) const { return value(key).arrayValue(); }
Value Value::dictionaryForKey(const QString &key) const { return value(key).dictionaryValue(); }
QByteArray Value::dataForKey(const QString &key) const { return value(key).toData(); }

QStringList Value::stringArrayForKey(const QString &key) const {
    QStringList out;
    for (const Value &e : value(key).items())
        out << e.description();
    return out;
}

QUrl Value::URLForKey(const QString &key) const {
    const Value &v = value(key);
    if (!v.isString() || v.s_.isEmpty())
        return QUrl();
    // Strict mode rejects malformed text instead of trying to repair it.
    QUrl u(v.s_, QUrl::StrictMode);
    return u.isValid() ? u : QUrl();
}

// The text goes in as a String value, so isInteger() is false on the stored entry; integerForKey
// parses it back.
void Value::setInteger(std::int64_t value, const QString &key) { set(key, QString::number(value)); }
void Value::setBool(bool value, const QString &key) { set(key, value ? QStringLiteral("1") : QStringLiteral("0")); }
// Six decimals are kept: 0.1234567 is stored as "0.123457", and 0.0000001 as "0.000000", which
// reads back as 0.
void Value::setFloat(double value, const QString &key) { set(key, QString::asprintf("%f", value)); }
void Value::setDouble(double value, const QString &key) { set(key, QString::asprintf("%f", value)); }

void Value::setString(const Value &value, const QString &key) {
    // Null leaves an existing entry as it was; removing a key takes remove().
    if (value.isNull())
        return;
    set(key, value.isString() ? value : Value(value.description()));
}

void Value::setURL(const QUrl &url, const QString &key) {
    if (url.isEmpty())
        return;
    set(key, url.toString(QUrl::FullyEncoded));
}

void Value::setDictionary(const Value &value, const QString &key) {
    if (value.isDictionary())
        set(key, value);
}

void Value::setArray(const Value &value, const QString &key) {
    if (value.isArray())
        set(key, value);
}

}  // namespace fnd
