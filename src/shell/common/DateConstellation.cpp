/*
 * Maps a month and day to a two-character sign name through a table of start days, after rejecting
 * impossible dates.
 */
#include "DateConstellation.h"

#include <QDate>

namespace constellation {

QString getAstroWithMonth(const QDate &date) {
    // Month 0 fails the first range check below, which yields the error text.
    if (!date.isValid())
        return getAstroWithMonth(0, 0);
    return getAstroWithMonth(date.month(), date.day());
}

QString getAstroWithMonth(int month, int day) {
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return QStringLiteral("错误日期格式!");
    if (month == 2 && day >= 30)
        return QStringLiteral("错误日期格式!!");
    if ((month == 4 || month == 6 || month == 9 || month == 11) && day == 31)
        return QStringLiteral("错误日期格式!!!");
    // Day of month on which the later sign of each month begins, minus 19.
    static const char kStart[] = "102123444543";
    static const QString kNames = QStringLiteral("魔羯水瓶双鱼白羊金牛双子巨蟹狮子处女天秤天蝎射手魔羯");
    const int firstDay = 19 + (kStart[month - 1] - '0');
    // 20 March is before 21, so index 2 gives 双鱼; 21 March gives index 3, 白羊. Late December
    // reaches index 12, hence the repeated first name.
    const int index = day < firstDay ? month - 1 : month;
    return kNames.mid(2 * index, 2);
}

}  // namespace constellation
