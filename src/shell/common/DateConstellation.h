#pragma once
// The Chinese name of the Western zodiac sign of a day, without the final "座".

#include <QString>

class QDate;

namespace constellation {

// An invalid date gives "错误日期格式!".
QString getAstroWithMonth(const QDate &date);
// Month 1-12 and day 1-31 of the Gregorian calendar. Out of range: "错误日期格式!"; 30 or 31
// February: "错误日期格式!!"; 31 April, June, September or November: "错误日期格式!!!".
// 29 February is accepted.
QString getAstroWithMonth(int month, int day);

}  // namespace constellation
