#include "LabelVerticalAlign.h"
#include "ShellTestUtil.h"
#include "StringFrame.h"

#include <QFont>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

namespace {

QFont testFont() {
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(16);
    return f;
}

}  // namespace

TEST(StringFrame, SizeIsRoundedUpAndWrapsToTheWidth) {
    const QFont font = testFont();
    EXPECT_EQ(frame::getStringSizeWithWidth(QString(), 100, font), QSizeF(0, 0));
    EXPECT_EQ(frame::getStringHeightWithWidth(QString(), 100, font), 0);

    const QSizeF one = frame::getStringSizeWithWidth(QStringLiteral("歌"), 300, font);
    ASSERT_GT(one.height(), 0);
    EXPECT_EQ(one.height(), std::ceil(one.height()));
    EXPECT_EQ(one.width(), std::ceil(one.width()));

    // Twenty characters in a box four characters wide: five lines, each within the width.
    const QString text = QString(20, QChar(0x6B4C));
    const double width = 4 * one.width() + 1;
    const QSizeF wrapped = frame::getStringSizeWithWidth(text, width, font);
    EXPECT_LE(wrapped.width(), std::ceil(width));
    EXPECT_NEAR(wrapped.height(), 5 * one.height(), 5);
    EXPECT_EQ(frame::getStringHeightWithWidth(text, width, font), wrapped.height());

    // A word longer than the width is broken rather than overflowing.
    const QSizeF word = frame::getStringSizeWithWidth(QString(60, u'w'), 80, font);
    EXPECT_LE(word.width(), 80);
    EXPECT_GT(word.height(), 3 * one.height() - 3);

    // The box is 2000 high.
    EXPECT_LE(frame::getStringHeightWithWidth(QString(5000, QChar(0x6B4C)), 40, font), 2000);
}

TEST(StringFrame, WidthIgnoresWrappingButKeepsLineBreaks) {
    const QFont font = testFont();
    EXPECT_EQ(frame::getStringWidthWithHeight(QString(), 30, font), 0);
    const QString line = QStringLiteral("Sonvela 唱歌 karaoke");
    const double w = frame::getStringWidthWithHeight(line, 30, font);
    EXPECT_NEAR(w, QFontMetricsF(font).horizontalAdvance(line), 1.0);
    EXPECT_NEAR(frame::getStringWidthWithHeight(line + "\nab", 1000, font), w, 0.01);
    // Lines below the box do not count, but the first line always does.
    EXPECT_NEAR(frame::getStringWidthWithHeight("ab\n" + line, 1, font),
                frame::getStringWidthWithHeight("ab", 1, font), 0.01);
}

TEST(LabelVerticalAlign, PadsWithTheFreeLines) {
    const QFont font = testFont();
    const QString text = QStringLiteral("一行");
    EXPECT_EQ(valign::alignTop(text, font, 200, 3), text + "\n \n ");
    EXPECT_EQ(valign::alignBottom(text, font, 200, 3), " \n \n" + text);
    EXPECT_EQ(valign::alignTop(text, font, 200, 1), text);
    EXPECT_EQ(valign::alignTop(text, font, 200, 0), text);
    EXPECT_EQ(valign::alignTop(QString(), font, 200, 3), QString());

    // Text that wraps to two lines leaves one free line of three.
    const double charWidth = frame::getStringWidthWithHeight(QStringLiteral("歌"), 100, font);
    const QString two = QString(6, QChar(0x6B4C));
    EXPECT_EQ(valign::freeLines(two, font, 3.5 * charWidth, 3), 1);
    EXPECT_EQ(valign::alignBottom(two, font, 3.5 * charWidth, 3), " \n" + two);
    // Text longer than the label leaves none.
    EXPECT_EQ(valign::freeLines(QString(40, QChar(0x6B4C)), font, 3.5 * charWidth, 3), 0);
}
