/*
 * Turns second counts into display texts. The moment functions read their argument with
 * secondsValue and format it in local time through localText, so a text without a leading number
 * is taken as moment 0; stringWithSeconds works on a duration and needs no clock.
 * dateStringSinceNow takes the current time once from now() and uses it for both the age and the
 * same-day test.
 */
#include "StringDate.h"

#include "Scheduler.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>

namespace date {
namespace {

QString localText(double secondsSince1970, const QString &pattern) {
    // Far-off moments (a malformed reply) are clamped so the conversion cannot overflow.
    const double clamped = std::clamp(secondsSince1970, -1.0e13, 1.0e13);
    // Floor keeps moments before 1970 from rounding toward zero: -0.0005 s becomes -1 ms, not 0.
    // The clamp bounds the product at 1e16, well inside 64 bits.
    const auto ms = static_cast<qint64>(std::floor(clamped * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).toString(pattern);
}

}  // namespace

double now() { return fnd::wallTime(); }

std::int64_t secondsValue(const QString &text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    std::uint64_t value = 0;
    const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                         : std::uint64_t(std::numeric_limits<std::int64_t>::max());
    for (; i < n && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        value = value * 10 + std::uint64_t(text.at(i).unicode() - u'0');
        if (value >= limit) {   // saturate like a C integer read
            value = limit;
            break;
        }
    }
    // Negating in unsigned arithmetic also covers the magnitude 2^63, which has no positive signed
    // form.
    return negative ? std::int64_t(0 - value) : std::int64_t(value);
}

QString dateStringSinceNow(const QString &secondsSince1970) {
    const double current = now();
    const double moment = double(secondsValue(secondsSince1970));
    const double d = current - moment;
    // A moment in the future makes d negative and ends here, so the minutes below run from 1 to
    // 59.
    if (d / 60 < 1)
        return QStringLiteral("刚刚");
    if (d / 3600 < 1)
        return QStringLiteral("%1分钟前").arg(int(d / 60));
    const QString pattern = QStringLiteral("yy-MM-dd HH:mm");
    const QString nowText = localText(current, pattern);
    const QString momentText = localText(moment, pattern);
    // The first 8 characters are yy-MM-dd and the time starts at index 9, so both cuts depend on
    // the pattern above.
    if (nowText.left(8) == momentText.left(8))
        return QStringLiteral("今天 %1").arg(momentText.mid(9));
    return momentText;
}

QString stringWithSeconds(double seconds) {
    // Out-of-range or not-a-number counts read as 0 rather than overflowing the conversion.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 9.0e15)
        seconds = 0;
    const auto total = static_cast<std::int64_t>(seconds);
    if (total == 0)
        return QStringLiteral("00:00");
    const int minutes = int((total / 60) % 60);
    const int secs = int(total % 60);
    return QString::asprintf("%02d:%02d", minutes, secs);
}

QString dateStringSince1970(const QString &secondsSince1970) {
    return localText(double(secondsValue(secondsSince1970)), QStringLiteral("yy-MM-dd HH:mm:ss "));
}

}  // namespace date
