#pragma once
// Text operations shared by the screens and parsers: white-space stripping, the emoji table,
// the keyed share scrambler, query splitting and number grouping.

#include "Value.h"

#include <QHash>
#include <QString>

#include <cstdint>

namespace custom {

// Removes every U+2006 SIX-PER-EM SPACE (the syllable separator an input method puts in the text
// while composing), logs "stripSpace <result>" and returns the result.
QString stripEditSpace(const QString &text);
// Removes all white space and line breaks.
QString stripSpace(const QString &text);

// Code text -> replacement text.
using EmojiTable = QHash<QString, QString>;

// Builds the process-wide emoji table from the bundle resource `name` ("emoji.bin") on the first
// call and returns it; later calls return the same table whatever name they pass. A missing or
// unreadable resource gives an empty table. Thread-safe.
const EmojiTable &createEmoji(const QString &name);
// The table a resource's UTF-8 text describes: one entry per line "<replacement> <code>" (fields
// separated by one blank; lines without exactly two fields are skipped; a later line wins).
EmojiTable parseEmojiTable(const QByteArray &utf8);

// Replaces every one-unit character that is a code of the emoji table by its replacement.
// Before createEmoji has run nothing is replaced. Scanning resumes after an inserted
// replacement, so a replacement that contains its own code is not expanded again.
QString replaceEmojiBin(const QString &text);
QString replaceEmojiBin(const QString &text, const EmojiTable &table);
// Logs "replaceEmoji <text>", then replaces every occurrence of every code (codes in sorted order).
QString replaceEmoji(const QString &text);

// The keyed share scrambler: the UTF-8 bytes of the text (up to a zero byte) XORed with the key's
// bytes repeated from its start, then standard Base64 with "=" padding. An empty text, or an
// empty key, gives an empty result.
QString base64EncodeXOR(const QString &text, const QString &key);
// The same with the share key below.
QString base64EncodeXOR(const QString &text);

// The share key, shared with the server's pages that read shared links (15 characters: 11
// lower-case letters and 4 digits). It is a deployment setting: setShareKey wins, then the
// environment variable SONVELA_SHARE_KEY, then the bundle's Info value "share key", then the
// built-in default.
QString shareKey();
void setShareKey(const QString &key);   // an empty key returns to the environment / default

// Splits "a=1&b=2" into a dictionary, without unescaping; pieces without exactly one "=" are
// skipped and a repeated key keeps its last value. Always a dictionary (empty for no pairs).
fnd::Value queryDict(const QString &text);

// The object's description.
QString toString(const fnd::Value &object);

// The integer with "," between groups of three digits: 1234567 -> "1,234,567".
QString moneyFormat(std::int64_t value);

}  // namespace custom
