// JSON reading and writing for fnd::Value. Every integer stays exact (int64, or uint64 above
// INT64_MAX), input that is not UTF-8 is refused and nesting is limited.
//
// Reading takes two roads. simdjson parses a well-formed text (nearly every reply and signalling
// line) several times faster than any scalar reader, and the tree is built from its document in
// one walk. Whatever simdjson refuses (malformed text, but also what it is stricter about than we
// are: lone surrogate escapes, integers beyond 64 bits, numbers out of a double's range, nesting at
// the limit) goes to the scalar reader below, which decides, so the results and the error messages
// are exactly those of the scalar reader in every case.

#include "SlotCache.h"
#include "Value.h"

#include <QStringDecoder>

#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace fnd {

// The reader's way into a dictionary's storage: it builds each dictionary in place, its entries
// already in key order.
class JsonReader {
public:
    static Value dictionaryWithRoom(std::uint32_t n) { return Value::dictionaryWithRoom(n); }
    static void appendSorted(Value &dict, QString key, Value value) { dict.appendSorted(std::move(key), std::move(value)); }
};

namespace {

constexpr int kMaxJsonDepth = 512;

// True when bytes [p, end) are well-formed UTF-8 (no overlongs, no surrogates, <= U+10FFFF).
bool validUtf8(const unsigned char *p, const unsigned char *end) {
    while (p < end) {
        // ASCII fast path, 8 bytes at a time.
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            if (w & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        if (p >= end)
            break;
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int n;
        std::uint32_t cp;
        if ((c & 0xE0) == 0xC0) { n = 1; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { n = 2; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { n = 3; cp = c & 0x07; }
        else return false;
        if (end - p <= n)
            return false;
        for (int i = 1; i <= n; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += n + 1;
    }
    return true;
}

class Parser {
public:
    Parser(const char *begin, const char *end) : p_(begin), begin_(begin), end_(end) {}

    bool parseDocument(Value *out) {
        skipSpace();
        if (!parseValue(out, 0))
            return false;
        skipSpace();
        if (p_ != end_)
            return fail("unexpected text after the JSON value");
        return true;
    }

    QString error() const { return error_; }

private:
    bool fail(const char *what) {
        if (error_.isEmpty())
            error_ = QStringLiteral("JSON: %1 at offset %2").arg(QLatin1String(what)).arg(p_ - begin_);
        return false;
    }

    void skipSpace() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }

    bool literal(const char *word, size_t n) {
        if (size_t(end_ - p_) < n || std::memcmp(p_, word, n) != 0)
            return fail("invalid literal");
        p_ += n;
        return true;
    }

    bool parseValue(Value *out, int depth) {
        if (p_ >= end_)
            return fail("unexpected end of input");
        switch (*p_) {
        case '{': return parseObject(out, depth + 1);
        case '[': return parseArray(out, depth + 1);
        case '"': {
            QString s;
            if (!parseString(&s))
                return false;
            *out = Value(s);
            return true;
        }
        case 't': if (!literal("true", 4)) return false; *out = Value(true); return true;
        case 'f': if (!literal("false", 5)) return false; *out = Value(false); return true;
        case 'n': if (!literal("null", 4)) return false; *out = Value(); return true;
        default: return parseNumber(out);
        }
    }

    bool parseObject(Value *out, int depth) {
        if (depth > kMaxJsonDepth)
            return fail("nesting too deep");
        ++p_;  // {
        std::vector<ValueEntry> entries;
        skipSpace();
        if (p_ < end_ && *p_ == '}') {
            ++p_;
            *out = Value::dictionary();
            return true;
        }
        for (;;) {
            skipSpace();
            if (p_ >= end_ || *p_ != '"')
                return fail("expected a key");
            QString key;
            if (!parseString(&key))
                return false;
            skipSpace();
            if (p_ >= end_ || *p_ != ':')
                return fail("expected ':'");
            ++p_;
            skipSpace();
            entries.emplace_back(std::move(key), Value());
            if (!parseValue(&entries.back().second, depth))
                return false;
            skipSpace();
            if (p_ < end_ && *p_ == ',') {
                ++p_;
                continue;
            }
            if (p_ < end_ && *p_ == '}') {
                ++p_;
                break;
            }
            return fail("expected ',' or '}'");
        }
        // Of repeated keys the last one wins, as with the platform's reader.
        Value dict = Value::dictionaryFromEntries(std::move(entries));
        *out = std::move(dict);
        return true;
    }

    bool parseArray(Value *out, int depth) {
        if (depth > kMaxJsonDepth)
            return fail("nesting too deep");
        ++p_;  // [
        ValueArray items;
        skipSpace();
        if (p_ < end_ && *p_ == ']') {
            ++p_;
            *out = Value::array();
            return true;
        }
        for (;;) {
            skipSpace();
            items.emplace_back();
            if (!parseValue(&items.back(), depth))
                return false;
            skipSpace();
            if (p_ < end_ && *p_ == ',') {
                ++p_;
                continue;
            }
            if (p_ < end_ && *p_ == ']') {
                ++p_;
                break;
            }
            return fail("expected ',' or ']'");
        }
        *out = Value(std::move(items));
        return true;
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    bool hex4(std::uint32_t *out) {
        if (end_ - p_ < 4)
            return fail("truncated \\u escape");
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            int d = hexDigit(p_[i]);
            if (d < 0)
                return fail("invalid \\u escape");
            v = (v << 4) | std::uint32_t(d);
        }
        p_ += 4;
        *out = v;
        return true;
    }

    bool parseString(QString *out) {
        ++p_;  // opening quote
        const char *start = p_;
        // Fast path: no escapes.
        while (p_ < end_ && *p_ != '"' && *p_ != '\\') {
            if (static_cast<unsigned char>(*p_) < 0x20)
                return fail("control character in string");
            ++p_;
        }
        if (p_ >= end_)
            return fail("unterminated string");
        if (*p_ == '"') {
            *out = QString::fromUtf8(start, p_ - start);
            ++p_;
            return true;
        }
        // Slow path: decode escapes into UTF-8, then convert once.
        std::string buf(start, size_t(p_ - start));
        while (p_ < end_) {
            char c = *p_;
            if (c == '"') {
                ++p_;
                *out = QString::fromUtf8(buf.data(), qsizetype(buf.size()));
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20)
                return fail("control character in string");
            if (c != '\\') {
                buf.push_back(c);
                ++p_;
                continue;
            }
            ++p_;
            if (p_ >= end_)
                return fail("unterminated escape");
            char e = *p_++;
            switch (e) {
            case '"': buf.push_back('"'); break;
            case '\\': buf.push_back('\\'); break;
            case '/': buf.push_back('/'); break;
            case 'b': buf.push_back('\b'); break;
            case 'f': buf.push_back('\f'); break;
            case 'n': buf.push_back('\n'); break;
            case 'r': buf.push_back('\r'); break;
            case 't': buf.push_back('\t'); break;
            case 'u': {
                std::uint32_t cp = 0;
                if (!hex4(&cp))
                    return false;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    std::uint32_t lo = 0;
                    if (end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
                        p_ += 2;
                        if (!hex4(&lo))
                            return false;
                        if (lo >= 0xDC00 && lo <= 0xDFFF)
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                        else
                            cp = 0xFFFD;  // a lone high surrogate
                    } else {
                        cp = 0xFFFD;
                    }
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    cp = 0xFFFD;
                }
                appendUtf8(buf, cp);
                break;
            }
            default:
                return fail("invalid escape");
            }
        }
        return fail("unterminated string");
    }

    static void appendUtf8(std::string &s, std::uint32_t cp) {
        if (cp < 0x80) {
            s.push_back(char(cp));
        } else if (cp < 0x800) {
            s.push_back(char(0xC0 | (cp >> 6)));
            s.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            s.push_back(char(0xE0 | (cp >> 12)));
            s.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            s.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            s.push_back(char(0xF0 | (cp >> 18)));
            s.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            s.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            s.push_back(char(0x80 | (cp & 0x3F)));
        }
    }

    bool parseNumber(Value *out) {
        const char *start = p_;
        bool neg = false;
        if (p_ < end_ && *p_ == '-') {
            neg = true;
            ++p_;
        }
        if (p_ >= end_ || *p_ < '0' || *p_ > '9')
            return fail("invalid value");
        if (*p_ == '0' && p_ + 1 < end_ && p_[1] >= '0' && p_[1] <= '9')
            return fail("leading zero");
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9')
            ++p_;
        bool integral = true;
        if (p_ < end_ && *p_ == '.') {
            integral = false;
            ++p_;
            if (p_ >= end_ || *p_ < '0' || *p_ > '9')
                return fail("invalid fraction");
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9')
                ++p_;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            integral = false;
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-'))
                ++p_;
            if (p_ >= end_ || *p_ < '0' || *p_ > '9')
                return fail("invalid exponent");
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9')
                ++p_;
        }
        if (integral) {
            const char *digits = start + (neg ? 1 : 0);
            std::uint64_t u = 0;
            auto r = std::from_chars(digits, p_, u);
            if (r.ec == std::errc()) {
                if (!neg) {
                    *out = Value((unsigned long long)u);
                    return true;
                }
                if (u <= std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1) {
                    *out = Value((long long)(u == std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                                 ? std::numeric_limits<std::int64_t>::min()
                                                 : -std::int64_t(u)));
                    return true;
                }
            }
            // Beyond 64 bits: read as a double like any other number.
        }
        double d = 0;
        auto r = std::from_chars(start, p_, d);
        if (r.ec == std::errc::result_out_of_range) {
            // Too large is an infinity, too small (a negative exponent) is zero.
            const char *ex = std::find_if(start, p_, [](char c) { return c == 'e' || c == 'E'; });
            bool tiny = ex != p_ && ex + 1 < p_ && ex[1] == '-';
            d = tiny ? 0.0 : (neg ? -HUGE_VAL : HUGE_VAL);
        } else if (r.ec != std::errc())
            return fail("invalid number");
        *out = Value(d);
        return true;
    }

    const char *p_;
    const char *begin_;
    const char *end_;
    QString error_;
};

void writeString(QByteArray &out, const QString &s) {
    QByteArray u = s.toUtf8();
    out.reserve(out.size() + u.size() + 2);
    out += '"';
    for (char c : u) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
                out += buf;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void writeJson(QByteArray &out, const Value &v) {
    switch (v.type()) {
    case Value::Type::Null: out += "null"; break;
    case Value::Type::Bool: out += v.toBool() ? "true" : "false"; break;
    case Value::Type::Integer:
        out += v.isUnsigned() ? QByteArray::number(qulonglong(v.toUInt64())) : QByteArray::number(qlonglong(v.toInt64()));
        break;
    case Value::Type::Real: {
        double d = v.toDouble();
        if (!std::isfinite(d)) {
            out += "null";  // JSON has no infinities
            break;
        }
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, d);
        out.append(buf, int(r.ptr - buf));
        break;
    }
    case Value::Type::String: writeString(out, v.toString()); break;
    case Value::Type::Data: writeString(out, QString::fromLatin1(v.toData().toBase64())); break;
    case Value::Type::Date: {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, v.toDate());
        out.append(buf, int(r.ptr - buf));
        break;
    }
    case Value::Type::Array: {
        out += '[';
        bool first = true;
        for (const Value &e : v.items()) {
            if (!first)
                out += ',';
            first = false;
            writeJson(out, e);
        }
        out += ']';
        break;
    }
    case Value::Type::Dictionary: {
        out += '{';
        bool first = true;
        for (const auto &e : v.entries()) {
            if (!first)
                out += ',';
            first = false;
            writeString(out, e.first);
            out += ':';
            writeJson(out, e.second);
        }
        out += '}';
        break;
    }
    }
}

// Below the scalar reader's limit, so that anything near it is left to the scalar reader.
constexpr size_t kFastMaxDepth = 256;
// Objects with more members are sorted by merging (see fromElement).
constexpr size_t kInsertionSortMax = 64;
// Objects with more bytes of keys are not kept by their shape (see fromElement).
constexpr size_t kMaxShapeKeyBytes = 2048;

// Equality of two texts of `n` bytes, n <= 32, in a few word compares (overlapping where `n` is
// not a multiple of the word): the library's memcmp is a call for texts this short.
inline bool sameShort(const char *a, const char *b, size_t n) {
    if (n >= 8) {
        std::uint64_t x, y;
        for (size_t i = 0; i + 8 <= n; i += 8) {
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            if (x != y)
                return false;
        }
        std::memcpy(&x, a + n - 8, 8);
        std::memcpy(&y, b + n - 8, 8);
        return x == y;
    }
    if (n >= 4) {
        std::uint32_t x, y, z, w;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        std::memcpy(&z, a + n - 4, 4);
        std::memcpy(&w, b + n - 4, 4);
        return x == y && z == w;
    }
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// The first eight bytes of a text as a number whose order is the texts' byte order (missing
// bytes count as zero, so texts that tie here are compared in full).
inline std::uint64_t orderPrefix(std::string_view s) {
    std::uint64_t v = 0;
    if (s.size() >= 8) {
        std::memcpy(&v, s.data(), 8);
        if constexpr (std::endian::native == std::endian::little)
            v = __builtin_bswap64(v);
        return v;
    }
    for (size_t i = 0; i < s.size(); ++i)
        v |= std::uint64_t(static_cast<unsigned char>(s[i])) << (56 - 8 * i);
    return v;
}

// Replies repeat the same few dozen keys thousands of times ("tid", "uid", "nickname"...) and many
// short texts too ("0", "1", a date, a singer's name): each thread keeps the short texts it has
// met as shared strings, so a repeated one costs a look-up and a reference count instead of a
// conversion, an allocation and later a free. One slot per hash and no probing: a text that
// meets another in its slot takes the slot over, so the table stays bounded and a stream of
// unique texts (ids, links) costs little more than converting them.
class TextCache {
public:
    static constexpr size_t kMaxBytes = 32;   // longer texts are converted every time

    // `utf8` holds at most kMaxBytes bytes. The text stays valid until the next call.
    const QString &text(std::string_view utf8) {
        const size_t h = hash(utf8.data(), utf8.size());
        Seen *s = slots_.find(h, utf8);
        if (!s)
            s = &slots_.put(h, utf8);
        if (!s->converted) {
            s->text = convert(utf8);
            s->converted = true;
        }
        return s->text;
    }

    // The shared text when this text was met before (the first time only its bytes are kept):
    // a text seen once, such as an id, never costs a string of its own here. The second time the
    // text is made by `keep` from its conversion.
    template <typename Keep>
    const QString *repeated(std::string_view utf8, Keep &&keep) {
        const size_t h = hash(utf8.data(), utf8.size());
        Seen *s = slots_.find(h, utf8);
        if (!s) {
            slots_.put(h, utf8);
            return nullptr;
        }
        if (!s->converted) {
            s->text = keep(convert(utf8));
            s->converted = true;
        }
        return &s->text;
    }

    // UTF-8 to a string; short ASCII (most keys and numbers sent as text) widened in place.
    static QString convert(std::string_view utf8) {
        const qsizetype n = qsizetype(utf8.size());
        if (n <= qsizetype(kMaxBytes)) {
            const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
            unsigned char any = 0;
            for (qsizetype i = 0; i < n; ++i)
                any |= p[i];
            if (any < 0x80) {
                QString out(n, Qt::Uninitialized);
                char16_t *d = reinterpret_cast<char16_t *>(out.data());
                for (qsizetype i = 0; i < n; ++i)
                    d[i] = p[i];
                return out;
            }
        }
        return QString::fromUtf8(utf8.data(), n);
    }

    // The length and up to 24 bytes from the start, middle and end: enough to tell the texts of a
    // reply apart, and a collision only costs a conversion.
    static std::uint64_t hash(const char *p, size_t n) {
        std::uint64_t a = 0, b = 0, c = 0;
        if (n >= 8) {
            std::memcpy(&a, p, 8);
            std::memcpy(&b, p + n - 8, 8);
            if (n > 16)
                std::memcpy(&c, p + n / 2 - 4, 8);
        } else if (n >= 4) {
            std::uint32_t x, y;
            std::memcpy(&x, p, 4);
            std::memcpy(&y, p + n - 4, 4);
            a = x;
            b = y;
        } else if (n > 0) {
            a = std::uint64_t(static_cast<unsigned char>(p[0])) | std::uint64_t(static_cast<unsigned char>(p[n / 2])) << 8 |
                std::uint64_t(static_cast<unsigned char>(p[n - 1])) << 16;
        }
        std::uint64_t h = (a ^ n) * 0x9E3779B97F4A7C15ULL;
        h = (h ^ (h >> 29) ^ b) * 0xBF58476D1CE4E5B9ULL;
        h = (h ^ (h >> 31) ^ c) * 0x94D049BB133111EBULL;
        return h ^ (h >> 32);
    }

    // A short text's bytes, kept in a slot of the caches below.
    struct ShortText {
        std::uint8_t size = 0;
        char bytes[kMaxBytes];

        bool operator==(std::string_view utf8) const { return size == utf8.size() && sameShort(bytes, utf8.data(), size); }
        ShortText &operator=(std::string_view utf8) {
            size = std::uint8_t(utf8.size());
            std::memcpy(bytes, utf8.data(), utf8.size());
            return *this;
        }
    };

private:
    struct Seen {
        QString text;
        bool converted = false;   // `text` holds the bytes' text
    };
    // 512 slots (a power of two) of 72 bytes: small enough that a look-up stays in the nearest caches.
    SlotCache<ShortText, Seen, 512> slots_;
};

// Keys are the one part of a reply that is nearly always the same few dozen words, met tens of
// thousands of times a second (and texts such as a date or a song's name are repeated almost as
// often). Each key a thread meets is written once as UTF-16 into blocks that live as long as the
// program; the key's string refers to that text without owning it (as a string
// literal does), so copying a key into a dictionary and destroying it later touch no reference
// count and no shared memory. The blocks of the whole program are bounded: once the bound is
// reached (a peer sending ever-new keys), keys are made like any other short text.
class KeyStore {
public:
    // A string for `utf8` (at most TextCache::kMaxBytes bytes); the string stays valid until the
    // next call on this thread (its text, for the rest of the program).
    const QString &key(std::string_view utf8) {
        return slots_.get(TextCache::hash(utf8.data(), utf8.size()), utf8,
                          [&] { return keep(TextCache::convert(utf8), true); });
    }

    // The text of `s` as a string over this thread's blocks, or `s` itself past the bound.
    // Texts other than keys may take at most half of the bound, so keys always find room.
    QString keep(QString s, bool isKey = false) {
        const size_t n = size_t(s.size());
        if (left_ < n) {
            const size_t limit = isKey ? kMaxBlocks : kMaxBlocks / 2;
            size_t made = made_.load(std::memory_order_relaxed);
            do {
                if (made >= limit)
                    return s;
            } while (!made_.compare_exchange_weak(made, made + 1, std::memory_order_relaxed));
            auto *b = new Block;
            b->next = blocks_.load(std::memory_order_relaxed);
            while (!blocks_.compare_exchange_weak(b->next, b, std::memory_order_release, std::memory_order_relaxed)) {
            }
            next_ = b->units;
            left_ = kBlockUnits;
        }
        std::memcpy(next_, s.constData(), n * sizeof(char16_t));
        QString kept = QString::fromRawData(reinterpret_cast<const QChar *>(next_), qsizetype(n));
        next_ += n;
        left_ -= n;
        return kept;
    }

private:
    static constexpr size_t kSlots = 256;                    // a power of two
    static constexpr size_t kBlockUnits = 8192;             // 16 KB of UTF-16 a block
    static constexpr size_t kMaxBlocks = 64;                // 1 MB for the whole program

    struct Block {
        Block *next;
        char16_t units[kBlockUnits];
    };
    // Every block ever made, so that they stay reachable (leak checkers see them as kept).
    static inline std::atomic<Block *> blocks_{nullptr};
    static inline std::atomic<size_t> made_{0};

    SlotCache<TextCache::ShortText, QString, kSlots> slots_;
    char16_t *next_ = nullptr;
    size_t left_ = 0;
};

// The texts of one document that are not shared with other documents (ids, names, links, long
// texts) are written one after another into blocks of 32 KB; each string refers to its part of a
// block and counts a reference on it, so a document's texts cost a few allocations instead of
// one each, and freeing them touches one counter rather than a header per text. A string kept
// from a reply keeps its block (at most 32 KB) alive; a string that is changed gets its own copy,
// as any shared string does.
class DocumentTexts {
public:
    DocumentTexts() = default;
    DocumentTexts(const DocumentTexts &) = delete;
    DocumentTexts &operator=(const DocumentTexts &) = delete;
    ~DocumentTexts() { block_ = QStringPrivate(); }

    QString text(std::string_view utf8) {
        // A text never has more UTF-16 units than UTF-8 bytes; one more for the terminating zero.
        const qsizetype room = qsizetype(utf8.size()) + 1;
        if (room > kBlockUnits / 4)
            return TextCache::convert(utf8);   // a long text is better off alone
        if (room > left_) {
            block_ = QStringPrivate(QTypedArrayData<char16_t>::allocate(kBlockUnits));
            if (!block_.d)
                return TextCache::convert(utf8);
            next_ = block_.ptr;
            left_ = kBlockUnits;
        }
        char16_t *const start = next_;
        char16_t *end = widenUtf8(utf8, start);
        if (!end) {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            end = reinterpret_cast<char16_t *>(
                decoder.appendToBuffer(reinterpret_cast<QChar *>(start), QByteArrayView(utf8.data(), qsizetype(utf8.size()))));
        }
        *end = 0;
        next_ = end + 1;
        left_ -= next_ - start;
        QStringPrivate part(block_.d, start, end - start);
        part.ref();
        return QString(std::move(part));
    }

private:
    static constexpr qsizetype kBlockUnits = 16 * 1024;

    // UTF-8 widened into `out` (as many units at most as it has bytes); null (and nothing promised
    // about `out`) when the text ends inside a character. The parser has checked that the document
    // is well-formed UTF-8, so nothing else is checked here: the library's decoder, which checks
    // every character, cost more than the rest of a text's reading. A byte-order mark opening the
    // text is dropped, as QString::fromUtf8 drops it.
    static char16_t *widenUtf8(std::string_view utf8, char16_t *out) {
        const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
        const auto *const end = p + utf8.size();
        if (utf8.size() >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
            p += 3;
        while (p < end) {
            if (end - p >= 8) {
                std::uint64_t w;
                std::memcpy(&w, p, 8);
                if (!(w & 0x8080808080808080ULL)) {
                    for (int k = 0; k < 8; ++k)
                        out[k] = p[k];
                    p += 8;
                    out += 8;
                    continue;
                }
            }
            const unsigned c = *p;
            if (c < 0x80) {
                *out++ = char16_t(c);
                ++p;
            } else if (c < 0xE0) {
                if (end - p < 2)
                    return nullptr;
                *out++ = char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F));
                p += 2;
            } else if (c < 0xF0) {
                if (end - p < 3)
                    return nullptr;
                *out++ = char16_t(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
                p += 3;
            } else {
                if (end - p < 4)
                    return nullptr;
                const std::uint32_t cp =
                    (((c & 0x07) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu)) - 0x10000;
                *out++ = char16_t(0xD800 + (cp >> 10));
                *out++ = char16_t(0xDC00 + (cp & 0x3FF));
                p += 4;
            }
        }
        return out;
    }

    QStringPrivate block_;   // the block being filled; one reference held while filling
    char16_t *next_ = nullptr;
    qsizetype left_ = 0;
};

// A member of an object being read.
struct ObjectMember {
    std::string_view key;
    std::uint64_t prefix;   // orderPrefix(key), once the members are to be sorted
    simdjson::dom::element value;
    std::uint32_t index;    // its place in the object as met

    bool operator<(const ObjectMember &o) const { return prefix != o.prefix ? prefix < o.prefix : key < o.key; }
};

// An object's members, each at its place as met (whether or not they have been sorted since).
struct MembersAsMet {
    const ObjectMember *members;
    size_t n;
};

// The objects of a reply's arrays nearly all have the same keys in the same order (every post of
// a timeline, every user of a list): the order their entries take and the keys' strings are
// worked out once and kept per thread, so that the others skip the sort and the key look-ups.
// A shape is kept by its keys as met; its plan is made the second time the shape is met, so an
// object of keys never seen again (a map keyed by ids) costs no plan.
struct ObjectShape {
    std::string bytes;                 // the keys as met, one after another
    std::vector<std::uint32_t> ends;   // where each key ends in `bytes`

    bool operator==(const MembersAsMet &m) const {
        if (ends.size() != m.n)
            return false;
        for (size_t i = 0; i < m.n; ++i) {
            const ObjectMember &e = m.members[i];
            const std::uint32_t start = e.index ? ends[e.index - 1] : 0;
            const size_t len = e.key.size();
            if (ends[e.index] - start != len)
                return false;
            const char *kept = bytes.data() + start;
            if (len <= TextCache::kMaxBytes ? !sameShort(kept, e.key.data(), len) : std::memcmp(kept, e.key.data(), len) != 0)
                return false;
        }
        return true;
    }
    ObjectShape &operator=(const MembersAsMet &m) {
        ends.assign(m.n, 0);
        for (size_t i = 0; i < m.n; ++i)
            ends[m.members[i].index] = std::uint32_t(m.members[i].key.size());
        for (size_t i = 1; i < m.n; ++i)
            ends[i] += ends[i - 1];
        bytes.resize(m.n ? ends[m.n - 1] : 0);
        for (size_t i = 0; i < m.n; ++i) {
            const ObjectMember &e = m.members[i];
            std::memcpy(bytes.data() + (e.index ? ends[e.index - 1] : 0), e.key.data(), e.key.size());
        }
        return *this;
    }
};

struct ShapePlan {
    std::vector<std::uint32_t> order;   // for each entry in key order, the index of its member as met
    std::vector<QString> keys;          // the entries' keys in key order
};

// Kept shapes: a shape's slot is chosen by its count of keys and its first key.
using Shapes = SlotCache<ObjectShape, std::shared_ptr<const ShapePlan>, 64>;

// What a walk over one document needs besides the document: the text caches, and one stack of
// object members shared by every object of the walk (an object's members sit above its parent's
// while it is read), so no object allocates its own.
struct Walk {
    using Member = ObjectMember;
    TextCache &texts;
    KeyStore &keys;
    Shapes &shapes;
    DocumentTexts &own;
    std::vector<Member> &members;
    // Empty arrays and dictionaries share one container each (copied on the first write, as
    // every shared container is): replies are full of "pics":[] and the like.
    const Value &emptyArray;
    const Value &emptyDictionary;

    QString key(std::string_view utf8) {
        return utf8.size() <= TextCache::kMaxBytes ? keys.key(utf8) : TextCache::convert(utf8);
    }
    // A text met before comes from the cache (one reference taken, no temporary string); any
    // other is written into the document's blocks.
    Value string(std::string_view utf8) {
        if (utf8.empty())
            return Value(texts.text(utf8));
        if (utf8.size() <= TextCache::kMaxBytes) {
            if (const QString *seen = texts.repeated(utf8, [this](QString t) { return keys.keep(std::move(t)); }))
                return Value(*seen);
        }
        return Value(own.text(utf8));
    }
};

Value fromElement(simdjson::dom::element el, Walk &walk) {
    using simdjson::dom::element_type;
    switch (el.type()) {
    case element_type::ARRAY: {
        const simdjson::dom::array a = el.get_array().value_unsafe();
        if (a.size() == 0)
            return walk.emptyArray;
        ValueArray items;
        items.reserve(a.size());
        for (simdjson::dom::element child : a)
            items.push_back(fromElement(child, walk));
        return Value(std::move(items));
    }
    case element_type::OBJECT: {
        const simdjson::dom::object o = el.get_object().value_unsafe();
        if (o.size() == 0)
            return walk.emptyDictionary;
        auto &members = walk.members;
        const size_t base = members.size();
        std::uint32_t index = 0;
        size_t keyBytes = 0;
        for (simdjson::dom::key_value_pair kv : o) {
            members.push_back({kv.key, 0, kv.value, index++});
            keyBytes += kv.key.size();
        }
        const size_t n = members.size() - base;
        // Only objects of up to kInsertionSortMax members and a few kilobytes of keys are kept by
        // their shape: a larger one is rarely repeated, and its keys would stay in the table until
        // another shape takes its slot.
        const bool shaped = n <= kInsertionSortMax && keyBytes <= kMaxShapeKeyBytes;
        const std::size_t shapeHash = TextCache::hash(members[base].key.data(), members[base].key.size()) ^ (n * 0x9E3779B97F4A7C15ULL);
        const std::shared_ptr<const ShapePlan> *kept =
            shaped ? walk.shapes.find(shapeHash, MembersAsMet{members.data() + base, n}) : nullptr;
        if (kept && *kept) {
            // Held here: the objects below may take the slot over. Members are read by index, as
            // the members of nested objects grow the stack and may move it.
            const std::shared_ptr<const ShapePlan> plan = *kept;
            Value dict = JsonReader::dictionaryWithRoom(std::uint32_t(n));
            for (size_t i = 0; i < n; ++i) {
                const simdjson::dom::element value = members[base + plan->order[i]].value;
                JsonReader::appendSorted(dict, plan->keys[i], fromElement(value, walk));
            }
            members.resize(base);
            return dict;
        }
        const bool metBefore = kept != nullptr;
        if (shaped && !metBefore)
            walk.shapes.put(shapeHash, MembersAsMet{members.data() + base, n});

        // Put the members in key order before the keys become strings: for ASCII keys (nearly
        // all) the byte order is the strings' order, so the dictionary is built in place in its
        // final order. The sort is stable, so of repeated keys the last still wins.
        unsigned char high = 0;
        for (size_t i = 0; i < n; ++i) {
            Walk::Member &m = members[base + i];
            for (char c : m.key)
                high |= static_cast<unsigned char>(c);
            m.prefix = orderPrefix(m.key);
        }
        if (high >= 0x80) {
            std::vector<ValueEntry> entries;
            entries.reserve(n);
            for (size_t i = 0; i < n; ++i) {
                const Walk::Member m = members[base + i];
                entries.emplace_back(walk.key(m.key), fromElement(m.value, walk));
            }
            members.resize(base);
            return Value::dictionaryFromEntries(std::move(entries));
        }
        // Insertion sort: stable, no allocation, and quick on the few dozen members of a reply's
        // objects (often already in order). A large object takes a stable merge sort instead, as
        // insertion sort's time grows with the square of the members out of order.
        Walk::Member *mb = members.data() + base;
        if (n > kInsertionSortMax) {
            std::stable_sort(mb, mb + n);
        } else {
            for (size_t i = 1; i < n; ++i) {
                const Walk::Member m = mb[i];
                size_t j = i;
                for (; j > 0 && m < mb[j - 1]; --j)
                    mb[j] = mb[j - 1];
                mb[j] = m;
            }
        }
        size_t distinct = 0;
        for (size_t i = 0; i < n; ++i)
            distinct += i + 1 == n || mb[i] < mb[i + 1];
        // A shape met the second time gets its plan (not with repeated keys, nor a large object).
        std::shared_ptr<ShapePlan> plan;
        if (metBefore && distinct == n) {
            plan = std::make_shared<ShapePlan>();
            plan->order.reserve(n);
            plan->keys.reserve(n);
        }
        Value dict = JsonReader::dictionaryWithRoom(std::uint32_t(distinct));
        for (size_t i = 0; i < n; ++i) {
            if (i + 1 < n && !(members[base + i] < members[base + i + 1]))
                continue;   // a later member of the same key wins
            const Walk::Member m = members[base + i];
            QString key = walk.key(m.key);
            if (plan) {
                plan->order.push_back(m.index);
                plan->keys.push_back(key);
            }
            JsonReader::appendSorted(dict, std::move(key), fromElement(m.value, walk));
        }
        if (plan) {
            // Found again: the objects below may have taken the slot over.
            if (auto *slot = walk.shapes.find(shapeHash, MembersAsMet{members.data() + base, n}))
                *slot = std::move(plan);
        }
        members.resize(base);
        return dict;
    }
    case element_type::INT64: return Value((long long)el.get_int64().value_unsafe());
    case element_type::UINT64: return Value((unsigned long long)el.get_uint64().value_unsafe());
    case element_type::DOUBLE: return Value(el.get_double().value_unsafe());
    case element_type::STRING: return walk.string(el.get_string().value_unsafe());
    case element_type::BOOL: return Value(el.get_bool().value_unsafe());
    case element_type::NULL_VALUE: return Value();
    }
    return Value();
}

// True with the value in *out when simdjson reads the text; false leaves the text to the scalar
// reader. One parser per thread: the parse queue, the signalling thread and the main thread each
// keep their own buffers.
bool fastParse(const char *b, size_t n, Value *out) {
    thread_local simdjson::dom::parser parser;
    thread_local TextCache texts;
    thread_local KeyStore keys;
    thread_local Shapes shapes;
    thread_local std::vector<Walk::Member> members;
    thread_local bool ready = false;
    if (!ready) {
        if (parser.allocate(4096, kFastMaxDepth) != simdjson::SUCCESS)
            return false;
        ready = true;
    }
    // The input is copied into the parser's padded buffer: a QByteArray promises no padding.
    simdjson::dom::element root;
    if (parser.parse(b, n, true).get(root) != simdjson::SUCCESS)
        return false;
    members.clear();   // nothing left over should an earlier walk have been cut short
    thread_local const Value emptyArray = Value::array();
    thread_local const Value emptyDictionary = Value::dictionary();
    DocumentTexts own;
    Walk walk{texts, keys, shapes, own, members, emptyArray, emptyDictionary};
    *out = fromElement(root, walk);
    return true;
}

}  // namespace

Value Value::fromJson(const QByteArray &utf8, QString *error) {
    const char *b = utf8.constData();
    const char *e = b + utf8.size();
    if (e - b >= 3 && std::memcmp(b, "\xEF\xBB\xBF", 3) == 0)
        b += 3;
    {
        Value fast;
        if (fastParse(b, size_t(e - b), &fast)) {
            if (error)
                error->clear();
            return fast;
        }
    }
    if (!validUtf8(reinterpret_cast<const unsigned char *>(b), reinterpret_cast<const unsigned char *>(e))) {
        if (error)
            *error = QStringLiteral("JSON: the text is not valid UTF-8");
        return Value();
    }
    Parser parser(b, e);
    Value out;
    if (!parser.parseDocument(&out)) {
        if (error)
            *error = parser.error();
        return Value();
    }
    if (error)
        error->clear();
    return out;
}

QByteArray Value::toJson() const {
    QByteArray out;
    writeJson(out, *this);
    return out;
}

}  // namespace fnd
