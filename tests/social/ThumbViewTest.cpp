// The album grid's square: a picture is fitted to the square's pixels once, so each frame of a
// fling copies it rather than resampling it; the placeholder every waiting square shows is fitted
// once for all of them.

#include "Image.h"
#include "ImageView.h"
#include "JQThumbView.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

ui::ImageView *shown(JQThumbView &square) {
    for (ui::View *v : square.subviews())
        if (auto *picture = qobject_cast<ui::ImageView *>(v))
            return picture;
    return nullptr;
}

TEST(ThumbViewTest, APictureIsFittedToTheSquaresPixelsOnce) {
    QImage wide(300, 100, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    QImage exact(150, 150, QImage::Format_RGB32);
    exact.fill(Qt::green);
    struct Case {
        ui::Image given;
        bool copied;   // already the square's pixels: shown as given
    } cases[] = {
        {ui::Image(wide), false},
        {ui::Image(wide, 2.0), false},
        {ui::Image(exact), true},
    };
    for (const Case &c : cases) {
        JQThumbView a(QRectF(0, 0, 75, 75)), b(QRectF(80, 0, 75, 75));
        a.layoutSubviews();
        b.layoutSubviews();
        a.setThumbImage(c.given);
        b.setThumbImage(c.given);
        EXPECT_EQ(a.thumbImage(), c.given) << "the square still answers with the picture it was given";
        const ui::Image fitted = shown(a)->image();
        EXPECT_EQ(fitted.qimage().size(), QSize(150, 150)) << "two pixels a point";
        if (!c.copied)
            EXPECT_EQ(fitted.size(), QSizeF(75, 75)) << "at the screen's scale";
        EXPECT_EQ(fitted == c.given, c.copied);
        EXPECT_EQ(shown(b)->image(), fitted) << "one fit serves every square showing the picture";
    }
    // A square of another size fits the picture again.
    JQThumbView big(QRectF(0, 0, 100, 100));
    big.setThumbImage(ui::Image(wide));
    big.layoutSubviews();
    EXPECT_EQ(shown(big)->image().qimage().size(), QSize(200, 200));
    EXPECT_EQ(QColor(shown(big)->image().qimage().pixel(100, 100)), QColor(Qt::blue));
}

}  // namespace
