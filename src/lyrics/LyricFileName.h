#pragma once
// The local name of a lyric file fetched from the server, shared by every lyric download: the
// URL's own name when it ends in ".lrcx" or ".lrc", else the "bzid" query value plus ".lrcx".
// The name comes from outside, so only plain names are used: letters, digits, ".", "_" and "-",
// no leading ".", no "..", at most kMaxLength characters. Any other name is replaced by the
// MD5 of the URL (lower-case hex) with the same lyric extension, so it can never leave the
// lyrics folder.

#include <QString>

namespace lyric {

constexpr int kMaxFileNameLength = 128;

QString lyricFileName(const QString &url);
bool isPlainLyricFileName(const QString &name);

}  // namespace lyric
