/*
 * Checks how second counts become display texts. The StringDateTest fixture holds the scheduler's
 * clock at a fixed moment before each of its tests and restores the real one afterwards, because
 * that scheduler is shared; the plain StringDate tests run without it.
 */
#include "Scheduler.h"
#include "ShellTestUtil.h"
#include "StringDate.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

double localSeconds(int y, int mo, int d, int h, int mi, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toMSecsSinceEpoch() / 1000.0;
}

// The cast drops the fraction, so ages measured from now_ grow by 0.25: now_ - 59 is 59.25 seconds
// old, still below a minute.
QString secondsText(double s) { return QString::number(qint64(s)); }

class StringDateTest : public ::testing::Test {
protected:
    void SetUp() override {
        now_ = localSeconds(2013, 5, 20, 12, 0, 30) + 0.25;
        fnd::Scheduler::instance().useTestClock(now_);
    }
    void TearDown() override { fnd::Scheduler::instance().useRealClock(); }
    double now_ = 0;
};

}  // namespace

TEST_F(StringDateTest, SinceNowTexts) {
    // With the clock at 12:00:30, ages from a minute up to an hour count whole minutes (3599
    // seconds give 59). Older moments show the clock time on the same local day, and the date as
    // well before that.
    const struct {
        double moment;
        const char *text;
    } cases[] = {
        {now_ - 59, "刚刚"},
        {now_ + 3600, "刚刚"},                                   // a moment in the future
        {now_ - 61, "1分钟前"},
        {now_ - 3599, "59分钟前"},
        {localSeconds(2013, 5, 20, 8, 5), "今天 08:05"},
        {localSeconds(2013, 5, 20, 0, 0), "今天 00:00"},
        {localSeconds(2013, 5, 19, 8, 5), "13-05-19 08:05"},
        {localSeconds(2012, 12, 31, 23, 59), "12-12-31 23:59"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(date::dateStringSinceNow(secondsText(c.moment)), QString::fromUtf8(c.text)) << c.text;
    // The moment is read like an integer from the start of the text.
    EXPECT_EQ(date::dateStringSinceNow("  " + secondsText(now_ - 125) + "abc"), QStringLiteral("2分钟前"));
}

// Reading skips leading white space, takes a sign and stops at the first character that is no
// digit; a number beyond int64 is clamped to the nearer limit.
TEST_F(StringDateTest, SecondsValueReadsLikeAnInteger) {
    EXPECT_EQ(date::secondsValue(" \t-42x"), -42);
    EXPECT_EQ(date::secondsValue("+7"), 7);
    EXPECT_EQ(date::secondsValue(""), 0);
    EXPECT_EQ(date::secondsValue("x1"), 0);
    EXPECT_EQ(date::secondsValue("99999999999999999999"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(date::secondsValue("-99999999999999999999"), std::numeric_limits<std::int64_t>::min());
    // A far-off moment neither crashes nor passes for today.
    EXPECT_FALSE(date::dateStringSinceNow("-99999999999999999999").startsWith(QStringLiteral("今天")));
}

TEST(StringDate, StringWithSeconds) {
    // Whole hours fall away and fractions are cut, not rounded: 3725 seconds are 62 minutes and 5
    // seconds, shown as 02:05.
    const std::pair<double, const char *> cases[] = {
        {0.9, "00:00"},  {61.0, "01:01"}, {3661.0, "01:01"}, {3725.0, "02:05"},
        {59.99, "00:59"}, {600, "10:00"}, {std::nan(""), "00:00"}, {1e300, "00:00"},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(date::stringWithSeconds(seconds), QString::fromLatin1(text)) << seconds;
}

TEST(StringDate, Since1970IsLocalTimeWithATrailingBlank) {
    const double moment = localSeconds(2013, 5, 20, 14, 30, 0);
    EXPECT_EQ(date::dateStringSince1970(secondsText(moment)), QStringLiteral("13-05-20 14:30:00 "));
}
