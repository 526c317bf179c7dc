// Property lists (XML and binary) for fnd::Value, through libplist.

#include "Value.h"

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
constexpr int kMaxDepth = 512;

struct PlistHolder {
    plist_t p = nullptr;
    ~PlistHolder() {
        if (p)
            plist_free(p);
    }
};

bool toValue(plist_t node, int depth, Value *out, QString *error) {
    if (depth > kMaxDepth) {
        *error = QStringLiteral("plist: nesting too deep");
        return false;
    }
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        *out = Value(b != 0);
        return true;
    }
    case PLIST_UINT: {
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        // Stored as 64 bits; negative numbers come back as their two's complement.
        *out = Value((long long)std::int64_t(u));
        return true;
    }
    case PLIST_UID: {
        uint64_t u = 0;
        plist_get_uid_val(node, &u);
        *out = Value((unsigned long long)u);
        return true;
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        *out = Value(d);
        return true;
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        char *s = nullptr;
        if (plist_get_node_type(node) == PLIST_KEY)
            plist_get_key_val(node, &s);
        else
            plist_get_string_val(node, &s);
        *out = Value(QString::fromUtf8(s ? s : ""));
        std::free(s);
        return true;
    }
    case PLIST_DATA: {
        char *d = nullptr;
        uint64_t len = 0;
        plist_get_data_val(node, &d, &len);
        *out = Value(QByteArray(d ? d : "", d ? qsizetype(len) : 0));
        std::free(d);
        return true;
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        *out = Value::date(kPlistEpoch + double(sec) + double(usec) / 1e6);
        return true;
    }
    case PLIST_ARRAY: {
        ValueArray items;
        uint32_t n = plist_array_get_size(node);
        items.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            items.emplace_back();
            if (!toValue(plist_array_get_item(node, i), depth + 1, &items.back(), error))
                return false;
        }
        *out = Value(std::move(items));
        return true;
    }
    case PLIST_DICT: {
        Value dict = Value::dictionary();
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        bool ok = true;
        for (;;) {
            char *key = nullptr;
            plist_t val = nullptr;
            plist_dict_next_item(node, it, &key, &val);
            if (!val) {
                std::free(key);
                break;
            }
            Value v;
            ok = toValue(val, depth + 1, &v, error);
            if (ok)
                dict.set(QString::fromUtf8(key ? key : ""), v);
            std::free(key);
            if (!ok)
                break;
        }
        std::free(it);
        if (!ok)
            return false;
        *out = std::move(dict);
        return true;
    }
    default:
        *error = QStringLiteral("plist: unsupported node");
        return false;
    }
}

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
        double whole = std::floor(rel);
        double clamped = std::clamp(whole, double(std::numeric_limits<int32_t>::min()),
                                    double(std::numeric_limits<int32_t>::max()));
        int32_t usec = int32_t(std::lround((rel - whole) * 1e6));
        if (usec >= 1000000)
            usec = 999999;
        return plist_new_date(int32_t(clamped), usec);
    }
    case Value::Type::Array: {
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

Value Value::fromPlist(const QByteArray &bytes, QString *error) {
    QString err;
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<int32_t>::max()) {
        err = QStringLiteral("plist: empty or oversized input");
    } else {
        PlistHolder h;
        if (plist_is_binary(bytes.constData(), uint32_t(bytes.size())))
            plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &h.p);
        else if (bytes.trimmed().startsWith('<'))
            plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &h.p);
        if (!h.p) {
            err = QStringLiteral("plist: malformed property list");
        } else {
            Value out;
            if (toValue(h.p, 0, &out, &err)) {
                if (error)
                    error->clear();
                return out;
            }
        }
    }
    if (error)
        *error = err;
    return Value();
}

QByteArray Value::toPlist(PlistFormat format) const {
    PlistHolder h;
    h.p = fnd::toPlist(*this);
    if (!h.p)
        return {};
    char *buf = nullptr;
    uint32_t len = 0;
    if (format == PlistFormat::Binary) {
        plist_to_bin(h.p, &buf, &len);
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
