#pragma once
// Texts of moments and durations. A moment is given as the text of a count of seconds since 1970
// (read like an integer: leading white space, sign, digits), as the server sends it.

#include <QString>

#include <cstdint>

namespace date {

// "Now" for the relative texts: the app's wall clock (seconds since 1970, with fractions), which
// follows the scheduler's test clock in tests.
double now();

// Leading white space, optional sign and decimal digits of the text; 0 when there are none.
std::int64_t secondsValue(const QString &text);

// "刚刚" under a minute ago (or in the future), "N分钟前" under an hour, "今天 HH:mm" earlier
// the same day (system time zone), else "yy-MM-dd HH:mm".
QString dateStringSinceNow(const QString &secondsSince1970);
// "MM:SS" of a duration (hours dropped: 3725 s gives "02:05"); "00:00" under one second.
QString stringWithSeconds(double seconds);
// The moment in the system time zone as "yy-MM-dd HH:mm:ss " (with the trailing blank).
QString dateStringSince1970(const QString &secondsSince1970);

}  // namespace date
