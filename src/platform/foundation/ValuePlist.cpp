// Property lists (XML and binary) for fnd::Value, through libplist.

#include "Value.h"

#include <QDateTime>
#include <QXmlStreamReader>

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace fnd {
namespace {

// Property-list dates count from 2001-01-01 00:00:00 UTC.
constexpr double kPlistEpoch = 978307200.0;
// Both readers count the top value as depth 0 and refuse when depth is greater than this, so 513
// nested levels pass and one more fails. Each level costs one recursive call, so raising the limit
// also raises the stack a hostile or damaged list can use.
constexpr int kMaxPlistDepth = 512;

// Writing goes through libplist.
struct PlistHolder {
    // Owns the root and, through it, the whole tree: plist_free() releases child nodes along with
    // their container.
    plist_t p = nullptr;
    ~PlistHolder() {
        if (p)
            plist_free(p);
    }
};

// ---- reading: our own readers, bounds-checked, since property lists come from disk and may be
// damaged, and the library aborts the process on some damaged input ----

constexpr int kMaxNodes = 4 * 1024 * 1024;  // a guard against reference bombs in binary lists

// Decodes from the end of the data: the trailer gives the offset table and the index of the top
// object, and object() follows indexes from there, recursing into containers. The reader keeps a
// bare pointer to the bytes it was given, so they must outlive it.
class BinaryReader {
public:
    explicit BinaryReader(const QByteArray &b)
        : p_(reinterpret_cast<const unsigned char *>(b.constData())), n_(std::uint64_t(b.size())) {}

    bool read(Value *out, QString *error) {
        // The smallest list has an 8-byte header and a 32-byte trailer. The check also keeps the
        // unsigned n_ - 32 used below from wrapping around.
        if (n_ < 8 + 32)
            return fail(error, "too short");
        const unsigned char *t = p_ + n_ - 32;
        offsetSize_ = t[6];
        refSize_ = t[7];
        count_ = be(t + 8, 8);
        std::uint64_t top = be(t + 16, 8);
        tableAt_ = be(t + 24, 8);
        // offsetOf() indexes the table on the strength of these checks. The space is divided
        // rather than count_ multiplied, which cannot overflow: with n_ = 100, tableAt_ = 60 and
        // two-byte offsets, 8 bytes are left and count_ may be at most 4.
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8 || count_ == 0 ||
            top >= count_ || tableAt_ < 8 || tableAt_ >= n_ - 32 ||
            count_ > (n_ - 32 - tableAt_) / offsetSize_)
            return fail(error, "bad trailer");
        // The trailer check has bounded count_ by the file size, so a damaged count cannot ask for
        // a huge allocation here.
        visiting_.assign(size_t(count_), false);
        if (!object(top, 0, out))
            return fail(error, why_);
        return true;
    }

private:
    static bool fail(QString *error, const char *what) {
        *error = QStringLiteral("plist: damaged binary property list (%1)").arg(QLatin1String(what));
        return false;
    }

    // Big-endian read: the bytes 01 02 give 258. The caller must have checked the range, and len
    // must not exceed 8 or the leading bytes are shifted out.
    static std::uint64_t be(const unsigned char *q, int len) {
        std::uint64_t v = 0;
        for (int i = 0; i < len; ++i)
            v = (v << 8) | q[i];
        return v;
    }

    // Keeps the reason for read() to put in its message and returns false, so a check can end with
    // one statement. Only the pointer is stored, hence string literals.
    bool bad(const char *why) {
        why_ = why;
        return false;
    }

    bool offsetOf(std::uint64_t ref, std::uint64_t *at) {
        if (ref >= count_)
            return bad("reference out of range");
        *at = be(p_ + tableAt_ + ref * offsetSize_, offsetSize_);
        // Objects lie between the 8-byte header and the offset table. Passing this test also means
        // the marker byte at *at can be read without a further has() call.
        if (*at < 8 || *at >= tableAt_)
            return bad("offset out of range");
        return true;
    }

    // Compares by subtraction because at + len could wrap around in 64 bits. With tableAt_ = 100
    // and at = 90, a len of 10 passes and 11 fails.
    bool has(std::uint64_t at, std::uint64_t len) const { return at <= tableAt_ && len <= tableAt_ - at; }

    // Length of a data/string/array/dict object: the low nibble, or a following integer.
    bool length(std::uint64_t *at, unsigned nibble, std::uint64_t *len) {
        if (nibble != 0xF) {
            *len = nibble;
            return true;
        }
        // A nibble of 0xF means that an integer object with the real length follows. After the
        // marker 0x5F, the bytes 10 14 give a length of 20, and *at moves on by two to the first
        // character.
        if (!has(*at, 1) || (p_[*at] & 0xF0) != 0x10)
            return bad("bad length");
        // The low nibble is a power of two, so 0 to 3 mean 1, 2, 4 or 8 bytes; anything larger is
        // refused before be() would lose bytes.
        int bytes = 1 << (p_[*at] & 0x0F);
        if (bytes > 8 || !has(*at + 1, std::uint64_t(bytes)))
            return bad("bad length");
        *len = be(p_ + *at + 1, bytes);
        *at += 1 + std::uint64_t(bytes);
        return true;
    }

    // Does no range check: object() has already verified that the container's whole block of
    // references lies before the table. The value read may still be out of range, which the nested
    // object() call catches.
    bool ref(std::uint64_t at, std::uint64_t i, std::uint64_t *r) {
        *r = be(p_ + at + i * refSize_, refSize_);
        return true;
    }

    // Decodes the object at this index into *out. After a failure *out may hold a partial result,
    // which fromPlist() throws away.
    bool object(std::uint64_t index, int depth, Value *out) {
        if (depth > kMaxPlistDepth)
            return bad("nesting too deep");
        // An object that several containers refer to is decoded again for each reference, so this
        // counts visits, not distinct objects. Arrays that each name the next one twice double the
        // work per level, and the limit stops them after about 22 levels.
        if (++nodes_ > kMaxNodes)
            return bad("too many objects");
        // visiting_ marks the containers on the path from the top to here, not all those seen so
        // far. Two siblings may therefore share an object, while a container that leads back to
        // itself is refused.
        if (index >= count_ || visiting_[size_t(index)])
            return bad("reference cycle");
        std::uint64_t at;
        if (!offsetOf(index, &at))
            return false;
        unsigned marker = p_[at];
        unsigned type = marker >> 4, nib = marker & 0x0F;
        ++at;
        switch (type) {
        case 0x0:
            if (nib == 0x8 || nib == 0x9) {
                *out = Value(nib == 0x9);
                return true;
            }
            if (nib == 0x0) {
                *out = Value();
                return true;
            }
            return bad("unknown marker");
        case 0x1: {
            if (nib > 4)
                return bad("bad integer");
            // Widths of 1, 2 and 4 bytes are read as unsigned and 8 bytes as signed: a single FF
            // gives 255, eight of them give -1.
            int bytes = 1 << nib;
            if (!has(at, std::uint64_t(bytes)))
                return bad("truncated integer");
            if (bytes == 16) {  // 128-bit: the app's values fit the low 64 bits, unsigned
                *out = Value((unsigned long long)be(p_ + at + 8, 8));
            } else if (bytes == 8) {
                *out = Value((long long)std::int64_t(be(p_ + at, 8)));
            } else {
                *out = Value((long long)be(p_ + at, bytes));
            }
            return true;
        }
        case 0x2: {
            if (nib != 2 && nib != 3)
                return bad("bad real");
            int bytes = 1 << nib;
            if (!has(at, std::uint64_t(bytes)))
                return bad("truncated real");
            std::uint64_t bits = be(p_ + at, bytes);
            if (bytes == 4) {
                std::uint32_t b32 = std::uint32_t(bits);
                float f;
                // be() has already put the bits in host order; memcpy reinterprets them as a float
                // without breaking the aliasing rules.
                std::memcpy(&f, &b32, 4);
                *out = Value(double(f));
            } else {
                double d;
                std::memcpy(&d, &bits, 8);
                *out = Value(d);
            }
            return true;
        }
        case 0x3: {
            if (nib != 3 || !has(at, 8))
                return bad("bad date");
            // The stored seconds are moved from the 2001 epoch to the 1970 one. NaN and infinity
            // count as 0 and so give 2001-01-01.
            std::uint64_t bits = be(p_ + at, 8);
            double d;
            std::memcpy(&d, &bits, 8);
            *out = Value::date(kPlistEpoch + (std::isfinite(d) ? d : 0.0));
            return true;
        }
        case 0x4: {
            std::uint64_t len;
            if (!length(&at, nib, &len) || !has(at, len))
                return bad("truncated data");
            *out = Value(QByteArray(reinterpret_cast<const char *>(p_ + at), qsizetype(len)));
            return true;
        }
        case 0x5: {
            std::uint64_t len;
            if (!length(&at, nib, &len) || !has(at, len))
                return bad("truncated string");
            *out = Value(QString::fromLatin1(reinterpret_cast<const char *>(p_ + at), qsizetype(len)));
            return true;
        }
        case 0x6: {
            std::uint64_t len;
            // len counts UTF-16 units of two bytes. The comparison with half the table position
            // comes first so that len * 2 cannot wrap around before has() sees it.
            if (!length(&at, nib, &len) || len > (tableAt_ / 2) || !has(at, len * 2))
                return bad("truncated string");
            // Can start uninitialized because the loop writes each unit; surrogate pairs are
            // carried over as their two units.
            QString s(qsizetype(len), Qt::Uninitialized);
            for (std::uint64_t i = 0; i < len; ++i)
                s[qsizetype(i)] = QChar(char16_t(be(p_ + at + 2 * i, 2)));
            *out = Value(s);
            return true;
        }
        case 0x7: {
            std::uint64_t len;
            if (!length(&at, nib, &len) || !has(at, len))
                return bad("truncated string");
            *out = Value(QString::fromUtf8(reinterpret_cast<const char *>(p_ + at), qsizetype(len)));
            return true;
        }
        case 0x8: {
            int bytes = int(nib) + 1;
            if (bytes > 8 || !has(at, std::uint64_t(bytes)))
                return bad("bad uid");
            *out = Value((unsigned long long)be(p_ + at, bytes));
            return true;
        }
        case 0xA:
        case 0xC: {
            std::uint64_t len;
            // Bounding len by the table position keeps len * refSize_, at most eight times as
            // large, within 64 bits.
            if (!length(&at, nib, &len) || len > tableAt_ || !has(at, len * refSize_))
                return bad("truncated array");
            visiting_[size_t(index)] = true;
            ValueArray items;
            // An item takes more memory than its reference does in the file, so the reservation is
            // capped and longer arrays grow as items really decode.
            items.reserve(size_t(std::min<std::uint64_t>(len, 4096)));
            for (std::uint64_t i = 0; i < len; ++i) {
                std::uint64_t r;
                ref(at, i, &r);
                // The slot is made first and decoded in place. The pointer stays valid during the
                // nested call, which fills its own local array and cannot grow this one.
                items.emplace_back();
                if (!object(r, depth + 1, &items.back()))
                    return false;
            }
            // Not cleared on the failure paths, since a failure ends the whole read.
            visiting_[size_t(index)] = false;
            *out = Value(std::move(items));
            return true;
        }
        case 0xD: {
            std::uint64_t len;
            if (!length(&at, nib, &len) || len > tableAt_ / 2 || !has(at, 2 * len * refSize_))
                return bad("truncated dictionary");
            visiting_[size_t(index)] = true;
            std::vector<ValueEntry> entries;
            entries.reserve(size_t(std::min<std::uint64_t>(len, 4096)));
            for (std::uint64_t i = 0; i < len; ++i) {
                std::uint64_t kr, vr;
                ref(at, i, &kr);
                // All key references come first, then all value references: with len = 3, pair 1
                // uses references 1 and 4.
                ref(at, len + i, &vr);
                Value key, val;
                if (!object(kr, depth + 1, &key) || !object(vr, depth + 1, &val))
                    return false;
                if (!key.isString())
                    return bad("dictionary key is not a string");
                entries.emplace_back(key.toString(), std::move(val));
            }
            visiting_[size_t(index)] = false;
            *out = Value::dictionaryFromEntries(std::move(entries));
            return true;
        }
        default:
            return bad("unknown marker");
        }
    }

    const unsigned char *p_;
    std::uint64_t n_;
    int offsetSize_ = 0, refSize_ = 0;
    std::uint64_t count_ = 0, tableAt_ = 0;
    std::vector<bool> visiting_;
    int nodes_ = 0;
    const char *why_ = "damaged";
};

// A pull parser built on one rule: value() is entered on a start element and, when it succeeds,
// leaves the reader on the matching end element. The container loops depend on this, because
// readNextStartElement() continues from there to the next sibling.
class XmlReader {
public:
    explicit XmlReader(const QByteArray &b) : x_(b) {}

    bool read(Value *out, QString *error) {
        // Find the first value element (inside <plist>, or a bare one).
        while (!x_.atEnd()) {
            x_.readNext();
            if (x_.isStartElement()) {
                if (x_.name() == QLatin1String("plist"))
                    continue;
                if (!value(0, out))
                    break;
                return finish(error);
            }
        }
        *error = QStringLiteral("plist: malformed XML property list (%1)")
                     .arg(x_.hasError() ? x_.errorString() : QStringLiteral("no value"));
        return false;
    }

private:
    bool finish(QString *error) {
        // The rest must be well-formed too, so a truncated file is refused.
        while (!x_.atEnd())
            x_.readNext();
        // Running out of input is told apart from other syntax errors so that it gets its own
        // message below.
        if (x_.hasError() && x_.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
            *error = QStringLiteral("plist: malformed XML property list (%1)").arg(x_.errorString());
            return false;
        }
        if (x_.hasError()) {
            *error = QStringLiteral("plist: truncated XML property list");
            return false;
        }
        return true;
    }

    bool value(int depth, Value *out) {
        if (depth > kMaxPlistDepth)
            return false;
        const QStringView n = x_.name();
        if (n == QLatin1String("dict")) {
            std::vector<ValueEntry> entries;
            while (x_.readNextStartElement()) {
                if (x_.name() != QLatin1String("key"))
                    return false;
                // Reads up to the closing tag of the key, so the next start element is its value.
                // A key with no value fails, because the end of the dict is met instead.
                QString key = x_.readElementText();
                if (x_.hasError() || !x_.readNextStartElement())
                    return false;
                Value v;
                if (!value(depth + 1, &v))
                    return false;
                entries.emplace_back(key, std::move(v));
            }
            // readNextStartElement() returns false both at the closing tag and on a parse error,
            // so the loop's end alone does not prove the dict was complete.
            if (x_.hasError())
                return false;
            *out = Value::dictionaryFromEntries(std::move(entries));
            return true;
        }
        if (n == QLatin1String("array")) {
            ValueArray items;
            while (x_.readNextStartElement()) {
                items.emplace_back();
                if (!value(depth + 1, &items.back()))
                    return false;
            }
            if (x_.hasError())
                return false;
            *out = Value(std::move(items));
            return true;
        }
        if (n == QLatin1String("true") || n == QLatin1String("false")) {
            bool b = n == QLatin1String("true");
            // Moves to the closing tag for the short and the long form of the element alike, as
            // the container loops require.
            x_.skipCurrentElement();
            *out = Value(b);
            return !x_.hasError();
        }
        // The remaining types are plain text, and a child element inside one of them makes the
        // reader report an error. Unknown element names also pass here and are refused at the end.
        QString text = x_.readElementText();
        if (x_.hasError())
            return false;
        if (n == QLatin1String("string") || n == QLatin1String("key")) {
            *out = Value(text);
            return true;
        }
        if (n == QLatin1String("integer")) {
            QString t = text.trimmed();
            bool ok = false;
            // Numbers without a minus sign are parsed as unsigned, so the range reaches
            // 18446744073709551615; a signed parse would stop at half of that.
            if (t.startsWith('-')) {
                qlonglong v = t.toLongLong(&ok);
                *out = Value(v);
            } else {
                qulonglong v = t.startsWith("0x", Qt::CaseInsensitive) ? t.mid(2).toULongLong(&ok, 16)
                                                                        : t.toULongLong(&ok);
                *out = Value((unsigned long long)v);
            }
            return ok;
        }
        if (n == QLatin1String("real")) {
            bool ok = false;
            double d = text.trimmed().toDouble(&ok);
            *out = Value(d);
            return ok;
        }
        if (n == QLatin1String("date")) {
            QDateTime t = QDateTime::fromString(text.trimmed(), Qt::ISODate);
            if (!t.isValid())
                return false;
            *out = Value::date(double(t.toMSecsSinceEpoch()) / 1000.0);
            return true;
        }
        if (n == QLatin1String("data")) {
            // Base64 in property lists is usually wrapped and indented, and the strict decoding
            // below would refuse the white space.
            QByteArray compact;
            for (QChar c : text)
                if (!c.isSpace())
                    compact += char(c.unicode() & 0x7F);
            auto r = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
            if (!r)
                return false;
            *out = Value(*r);
            return true;
        }
        return false;
    }

    QXmlStreamReader x_;
};

// Null has no property-list form: a null value gives no node (and is skipped by its container).
plist_t toPlist(const Value &v) {
    switch (v.type()) {
    case Value::Type::Null: return nullptr;
    case Value::Type::Bool: return plist_new_bool(v.toBool() ? 1 : 0);
    case Value::Type::Integer:
        return plist_new_uint(v.isUnsigned() ? v.toUInt64() : std::uint64_t(v.toInt64()));
    case Value::Type::Real: return plist_new_real(v.toDouble());
    case Value::Type::String: return plist_new_string(v.toString().toUtf8().constData());
    case Value::Type::Data: {
        QByteArray d = v.toData();
        return plist_new_data(d.constData(), uint64_t(d.size()));
    }
    case Value::Type::Date: {
        double rel = v.toDate() - kPlistEpoch;
        // floor() keeps the fraction from being negative for dates before 2001: rel = -0.25 gives
        // whole = -1 and 750000 microseconds.
        double whole = std::floor(rel);
        // Converting a double outside the int32_t range is undefined, so far-off dates are held at
        // the nearest limit.
        double clamped = std::clamp(whole, double(std::numeric_limits<int32_t>::min()),
                                    double(std::numeric_limits<int32_t>::max()));
        int32_t usec = int32_t(std::lround((rel - whole) * 1e6));
        // Rounding can reach a full second: a fraction of 0.9999997 becomes 1000000, which is no
        // valid microsecond count.
        if (usec >= 1000000)
            usec = 999999;
        return plist_new_date(int32_t(clamped), usec);
    }
    case Value::Type::Array: {
        // Null elements are left out, so later ones move up: 1, null, 2 is written as 1, 2.
        plist_t a = plist_new_array();
        for (const Value &e : v.items())
            if (plist_t n = toPlist(e))
                plist_array_append_item(a, n);
        return a;
    }
    case Value::Type::Dictionary: {
        plist_t d = plist_new_dict();
        for (const auto &e : v.entries())
            if (plist_t n = toPlist(e.second))
                plist_dict_set_item(d, e.first.toUtf8().constData(), n);
        return d;
    }
    }
    return nullptr;
}

}  // namespace

// On failure returns a null Value and puts the reason in *error; on success *error is emptied.
// Since a list can itself hold null, callers tell the two apart by the error text. error may be
// null.
Value Value::fromPlist(const QByteArray &bytes, QString *error) {
    QString err;
    Value out;
    bool ok = false;
    // The binary signature must be the very first bytes, while white space may come before the
    // first angle bracket of XML.
    if (bytes.startsWith("bplist00")) {
        ok = BinaryReader(bytes).read(&out, &err);
    } else if (bytes.trimmed().startsWith('<')) {
        ok = XmlReader(bytes).read(&out, &err);
    } else {
        err = QStringLiteral("plist: not a property list");
    }
    if (!ok)
        out = Value();
    if (error)
        *error = ok ? QString() : err;
    return out;
}

// Gives an empty array for a null Value, because that has no node to write.
QByteArray Value::toPlist(PlistFormat format) const {
    PlistHolder h;
    h.p = fnd::toPlist(*this);
    if (!h.p)
        return {};
    char *buf = nullptr;
    uint32_t len = 0;
    if (format == PlistFormat::Binary) {
        plist_to_bin(h.p, &buf, &len);
        // The bytes are copied before the library's buffer goes back through the free function
        // that matches its writer.
        QByteArray out(buf, qsizetype(len));
        plist_to_bin_free(buf);
        return out;
    }
    plist_to_xml(h.p, &buf, &len);
    QByteArray out(buf, qsizetype(len));
    plist_to_xml_free(buf);
    return out;
}

}  // namespace fnd
