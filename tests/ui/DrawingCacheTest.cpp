// Labels and pictures keep what they laid out or scaled between frames: what is drawn after a
// change must be what a fresh view draws.
#include "Image.h"
#include "ImageView.h"
#include "Label.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace ui;

namespace {
QImage drawn(const View &v) { return v.snapshot(2).qimage().convertToFormat(QImage::Format_ARGB32_Premultiplied); }

void setUp(Label &l, const QString &text, const Font &font, double width, int lines) {
    l.setFrame(QRectF(0, 0, width, 60));
    l.setText(text);
    l.setFont(font);
    l.setNumberOfLines(lines);
}
}  // namespace

TEST(DrawingCache, ALabelChangedAfterDrawingDrawsAsAFreshOne) {
    const QString longText = QString::fromUtf8("第一行的歌词很长很长 and some words that wrap");
    const struct {
        QString text;
        Font font;
        double width;
        int lines;
    } steps[] = {
        {QStringLiteral("hello"), Font::systemFontOfSize(17), 200, 1},
        {QStringLiteral("changed text"), Font::systemFontOfSize(17), 200, 1},
        {QStringLiteral("changed text"), Font::boldSystemFontOfSize(20), 200, 1},
        {longText, Font::boldSystemFontOfSize(20), 200, 1},     // now truncated
        {longText, Font::boldSystemFontOfSize(20), 120, 1},     // narrower
        {longText, Font::boldSystemFontOfSize(20), 120, 0},     // wrapped
        {QString(), Font::boldSystemFontOfSize(20), 120, 0},    // nothing
    };
    Label kept;
    for (const auto &s : steps) {
        setUp(kept, s.text, s.font, s.width, s.lines);
        Label fresh;
        setUp(fresh, s.text, s.font, s.width, s.lines);
        EXPECT_EQ(drawn(kept), drawn(fresh)) << s.text.toStdString() << " " << s.width << " " << s.lines;
    }

    // Fitting the width shrinks the font once; a wider frame takes the full size back.
    Label fit;
    setUp(fit, longText, Font::systemFontOfSize(17), 80, 1);
    fit.setAdjustsFontSizeToFitWidth(true);
    const QImage narrow = drawn(fit);
    setUp(fit, longText, Font::systemFontOfSize(17), 400, 1);
    Label wide;
    setUp(wide, longText, Font::systemFontOfSize(17), 400, 1);
    wide.setAdjustsFontSizeToFitWidth(true);
    EXPECT_EQ(drawn(fit), drawn(wide));
    EXPECT_NE(narrow, drawn(fit).copy(0, 0, 160, 120));
}

TEST(DrawingCache, ALabelsFirstFrameDrawsAsItsLaterOnes) {
    // Placing a centred or right-aligned line takes its width: the first frame must measure it in
    // the label's font, as every later one does.
    const struct {
        TextAlignment alignment;
        Font font;
    } cases[] = {
        {TextAlignment::Center, Font::boldSystemFontOfSize(20)},
        {TextAlignment::Right, Font::systemFontOfSize(11)},
        {TextAlignment::Center, Font::systemFontOfSize(15)},
    };
    for (const auto &c : cases) {
        Label label;
        setUp(label, QStringLiteral("月亮代表我的心 Moon 1024"), c.font, 260, 1);
        label.setTextAlignment(c.alignment);
        const QImage first = drawn(label);
        EXPECT_EQ(first, drawn(label)) << int(c.alignment) << " " << c.font.pointSize();
    }
}

TEST(DrawingCache, APictureDrawsItsCurrentPixelsAtEverySize) {
    // Left half red, right half blue, 10 x 10 pixels: scaled to 40 x 40 points at scale 2.
    QImage pixels(10, 10, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::red);
    QPainter(&pixels).fillRect(5, 0, 5, 10, Qt::blue);
    ImageView view(QRectF(0, 0, 40, 40));
    view.setImage(Image(pixels));
    QImage out = drawn(view);
    ASSERT_EQ(out.size(), QSize(80, 80));
    EXPECT_EQ(out.pixelColor(10, 40), QColor(Qt::red));
    EXPECT_EQ(out.pixelColor(70, 40), QColor(Qt::blue));

    // The same picture repainted green is drawn green, not from what was scaled before.
    pixels.fill(Qt::green);
    view.setImage(Image(pixels));
    out = drawn(view);
    EXPECT_EQ(out.pixelColor(10, 40), QColor(Qt::green));
    EXPECT_EQ(out.pixelColor(70, 40), QColor(Qt::green));

    // Off whole pixels (a half-point position at scale 1) the picture still covers its frame.
    view.setFrame(QRectF(0, 0, 20.5, 20.5));
    const QImage half = view.snapshot(1).qimage();
    EXPECT_EQ(half.pixelColor(10, 10), QColor(Qt::green));
}

TEST(DrawingCache, ARoundPictureStaysInsideItsCornersAndFollowsItsPixels) {
    QImage pixels(20, 20, QImage::Format_ARGB32);   // straight alpha, as PNGs are read
    pixels.fill(Qt::red);
    ImageView view(QRectF(0, 0, 40, 40));
    view.setImage(Image(pixels));
    view.layer()->setCornerRadius(20);
    view.setClipsToBounds(true);
    const struct {
        QRectF frame;
        double scale;
        QPoint corner, inside;
    } cases[] = {
        {QRectF(0, 0, 40, 40), 2, QPoint(4, 4), QPoint(40, 40)},       // on whole pixels: masked once
        {QRectF(0, 0, 40.5, 40.5), 1, QPoint(2, 2), QPoint(20, 20)},   // off them: clipped as drawn
    };
    for (const auto &c : cases) {
        view.setFrame(c.frame);
        for (const QColor colour : {QColor(Qt::red), QColor(Qt::green)}) {
            pixels.fill(colour);
            view.setImage(Image(pixels));
            const QImage out = view.snapshot(c.scale).qimage();
            EXPECT_EQ(out.pixelColor(c.corner).alpha(), 0) << c.scale << " " << colour.name().toStdString();
            EXPECT_EQ(out.pixelColor(c.inside), colour) << c.scale;
        }
    }

    // A smaller radius leaves the same corner pixel painted.
    view.setFrame(QRectF(0, 0, 40, 40));
    view.layer()->setCornerRadius(2);
    EXPECT_EQ(view.snapshot(2).qimage().pixelColor(QPoint(4, 4)), QColor(Qt::green));
}
