/*
 * Strips, substitutes, scrambles, splits and formats text, with two pieces of process-wide state
 * behind it. The emoji table is loaded once by createEmoji and published through an atomic
 * pointer; replaceEmoji and the one-argument replaceEmojiBin read that pointer without locking and
 * return their text unchanged until it is set. The share key sits under its own mutex, and the
 * one-argument base64EncodeXOR fetches it on each call, so a new key applies to the next text.
 */
#include "StringCustom.h"

#include "BundleInfo.h"
#include "Crypto.h"
#include "Files.h"
#include "Paths.h"
#include "SystemLog.h"

#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace custom {
namespace {

constexpr char16_t kSixPerEmSpace = 0x2006;

std::mutex g_emojiMutex;
std::atomic<const EmojiTable *> g_emoji{nullptr};

std::mutex g_shareKeyMutex;
QString g_shareKey;
// Default share key, used when the deployment sets none.
constexpr const char *kDefaultShareKey = "sonvelasing2013";

QByteArray cutAtZero(QByteArray bytes) {
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return bytes;
}

}  // namespace

QString stripEditSpace(const QString &text) {
    QString result = text;
    result.remove(QChar(kSixPerEmSpace));
    fnd::systemLogf("stripSpace %s", result.toUtf8().constData());
    return result;
}

QString stripSpace(const QString &text) {
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        if (!c.isSpace())
            result.append(c);
    }
    return result;
}

EmojiTable parseEmojiTable(const QByteArray &utf8) {
    EmojiTable table;
    const QList<QByteArray> lines = utf8.split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QList<QByteArray> fields = line.split(' ');
        // An empty line splits into one field and a doubled blank makes three, so both are
        // dropped. A leading blank leaves an empty replacement, which deletes the code from the
        // text.
        if (fields.size() != 2)
            continue;
        table.insert(QString::fromUtf8(fields[1]), QString::fromUtf8(fields[0]));
    }
    return table;
}

const EmojiTable &createEmoji(const QString &name) {
    if (const EmojiTable *table = g_emoji.load(std::memory_order_acquire))
        return *table;
    std::lock_guard lock(g_emojiMutex);
    // Another thread may have published the table while this one waited for the mutex, so the
    // pointer is checked again before building.
    if (const EmojiTable *table = g_emoji.load(std::memory_order_acquire))
        return *table;
    auto *table = new EmojiTable;   // kept for the life of the process
    QByteArray bytes;
    if (fnd::files::readAll(fnd::paths::bundleFile(name), &bytes)) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        (void)decoder.decode(bytes);
        if (!decoder.hasError())
            *table = parseEmojiTable(bytes);
    }
    // Stored only after the table is filled, since readers take no lock; the release pairs with
    // their acquire. An unreadable file stores the empty table too, so the load is not tried
    // again.
    g_emoji.store(table, std::memory_order_release);
    return *table;
}

QString replaceEmojiBin(const QString &text, const EmojiTable &table) {
    if (text.isEmpty() || table.isEmpty())
        return text;
    QString result = text;
    for (qsizetype i = 0; i < result.size();) {
        // Looks up a single UTF-16 unit, so a code of two or more units never matches here;
        // replaceEmoji handles those.
        auto it = table.constFind(QString(result.at(i)));
        if (it == table.constEnd()) {
            ++i;
            continue;
        }
        result.replace(i, 1, it.value());
        // Steps over the whole replacement; an empty one adds 0, leaving i on the unit that moved
        // into the gap.
        i += it.value().size();
    }
    return result;
}

QString replaceEmojiBin(const QString &text) {
    const EmojiTable *table = g_emoji.load(std::memory_order_acquire);
    return table ? replaceEmojiBin(text, *table) : text;
}

QString replaceEmoji(const QString &text) {
    fnd::systemLog(QStringLiteral("replaceEmoji %1").arg(text));
    const EmojiTable *table = g_emoji.load(std::memory_order_acquire);
    if (!table)
        return text;
    QStringList codes = table->keys();
    // A hash has no fixed key order, and a later code can match text an earlier one inserted, so
    // sorting keeps the result the same from run to run.
    std::sort(codes.begin(), codes.end());
    QString result = text;
    for (const QString &code : codes) {
        if (!code.isEmpty())
            result.replace(code, table->value(code));
    }
    return result;
}

QString base64EncodeXOR(const QString &text, const QString &key) {
    QByteArray bytes = cutAtZero(text.toUtf8());
    const QByteArray k = cutAtZero(key.toUtf8());
    if (bytes.isEmpty() || k.isEmpty())
        return QStringLiteral("");
    // The key index wraps: with a 3-byte key, bytes 0 to 4 use key bytes 0, 1, 2, 0, 1. The
    // emptiness check above also keeps the modulus from being zero.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ k[i % k.size()]);
    return QString::fromLatin1(fnd::base64Encode(bytes));
}

QString base64EncodeXOR(const QString &text) { return base64EncodeXOR(text, shareKey()); }

QString shareKey() {
    {
        std::lock_guard lock(g_shareKeyMutex);
        if (!g_shareKey.isEmpty())
            return g_shareKey;
    }
    // Reached with the mutex released; the environment and bundle values are looked up anew each
    // time and not stored in g_shareKey.
    const QString env = qEnvironmentVariable("SONVELA_SHARE_KEY");
    if (!env.isEmpty())
        return env;
    const QString info = fnd::BundleInfo::value(QStringLiteral("share key")).toString();
    return info.isEmpty() ? QString::fromLatin1(kDefaultShareKey) : info;
}

void setShareKey(const QString &key) {
    std::lock_guard lock(g_shareKeyMutex);
    g_shareKey = key;
}

fnd::Value queryDict(const QString &text) {
    fnd::Value dict = fnd::Value::dictionary();
    const QStringList pieces = text.split(u'&');
    for (const QString &piece : pieces) {
        const QStringList parts = piece.split(u'=');
        // "a=" has two parts and stores an empty value; "a" and "a=b=c" have one and three and are
        // skipped.
        if (parts.size() == 2)
            dict.set(parts[0], fnd::Value(parts[1]));
    }
    return dict;
}

QString toString(const fnd::Value &object) { return object.description(); }

QString moneyFormat(std::int64_t value) {
    // Magnitude as unsigned so the most negative value has one too.
    const std::uint64_t magnitude = value < 0 ? 0 - std::uint64_t(value) : std::uint64_t(value);
    const QString digits = QString::number(magnitude);
    QString result;
    result.reserve(digits.size() + digits.size() / 3 + 1);
    if (value < 0)
        result.append(u'-');
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes in when the count of digits left is a multiple of three: for 1234567 at i =
        // 1 (6 left) and i = 4 (3 left).
        if (i > 0 && (digits.size() - i) % 3 == 0)
            result.append(u',');
        result.append(digits.at(i));
    }
    return result;
}

}  // namespace custom
