// Switch, slider, segmented control, page control, date picker, text view and search bar driven
// by clicks, drags and the wheel; images by name and the placeholder for a missing one.
#include "UiTestSupport.h"

#include "DatePicker.h"
#include "Image.h"
#include "PageControl.h"
#include "SearchBar.h"
#include "SearchBarDelegate.h"
#include "SegmentedControl.h"
#include "Slider.h"
#include "Switch.h"
#include "TextView.h"
#include "TextViewDelegate.h"

#include <QPlainTextEdit>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>

using namespace ui;
using uitest::ShownWindow;

// Puts controls in a shown window, drives them with clicks, drags, wheel turns and keys, and
// compares their values with what a user would expect. Clicks are given in window coordinates, so
// the expected results follow from the frames set at the top of a test. Value changes are counted
// through targets, while the text controls answer to one shared delegate. Range clamping and
// picture loading are checked by direct calls without a window.
TEST(MoreControls, SwitchSliderSegmentsAndDots) {
    ShownWindow w;
    auto *sw = new Switch(QRectF(10, 10, 0, 0));
    auto *slider = new Slider(QRectF(10, 60, 200, 30));
    auto *seg = new SegmentedControl({"a", "b", "c"});
    seg->setFrame(QRectF(10, 110, 180, 30));
    auto *dots = new PageControl(QRectF(10, 160, 100, 20));
    dots->setNumberOfPages(3);
    for (View *v : QList<View *>{sw, slider, seg, dots})
        w->addSubview(v);
    int changes = 0;
    for (Control *c : QList<Control *>{sw, slider, seg, dots})
        c->addTarget(nullptr, [&](Control *) { ++changes; }, ControlEventValueChanged);

    uitest::tapView(sw);
    EXPECT_TRUE(sw->isOn());
    // The slider covers x from 10 to 210, so the drag ends on its right edge, the full value.
    uitest::drag(w.window, QPointF(20, 75), QPointF(210, 75), 4, 1);
    EXPECT_DOUBLE_EQ(slider->value(), 1.0);
    // Three segments share 180 points, 60 apiece: 150 points in is the middle of the third, index
    // 2.
    uitest::tap(w.window, QPointF(10 + 150, 125));
    EXPECT_EQ(seg->selectedSegmentIndex(), 2);
    uitest::tap(w.window, QPointF(105, 170));   // right of the current dot
    // A click right of the current dot goes on by one page, from 0 to 1, even this close to the
    // right end.
    EXPECT_EQ(dots->currentPage(), 1);
    // At least four, since a drag may report several values on its way.
    EXPECT_GE(changes, 4);
}

TEST(MoreControls, DatePickerStaysInsideItsRange) {
    DatePicker picker;
    picker.setMinimumDate(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    picker.setMaximumDate(QDateTime(QDate(2010, 12, 31), QTime(0, 0)));
    picker.setDate(QDateTime(QDate(2009, 6, 15), QTime(0, 0)));
    picker.stepColumn(0, 5);   // five years on: clamped to the maximum
    EXPECT_EQ(picker.date().date(), QDate(2010, 12, 31));
    // Counts from the clamped date, not from the 2014 that was asked for: two months before
    // December 31 is October 31, a month that also has 31 days.
    picker.stepColumn(1, -2);
    EXPECT_EQ(picker.date().date(), QDate(2010, 10, 31));
}

// A desktop user turns the columns with a click on a row and the mouse wheel; a row beyond the
// latest date is empty and takes no click.
TEST(MoreControls, DatePickerTurnsByRowClicksAndTheWheelAndOffersNothingPastItsEnd) {
    ShownWindow w;
    auto *picker = new DatePicker(QRectF(0, 100, 300, 0));
    picker->setMaximumDate(QDateTime(QDate(2026, 6, 15), QTime(12, 0)));
    picker->setDate(QDateTime(QDate(2020, 3, 10), QTime(0, 0)));
    w->addSubview(picker);
    int changes = 0;
    picker->addTarget(nullptr, [&](Control *) { ++changes; }, ControlEventValueChanged);
    // Must match the row height the picker draws with, or the clicks below land on other rows. The
    // picker was given no height, so the middle is taken from the one it reports.
    const double mid = picker->height() / 2, row = 36;
    // Column centres: year, month, day.
    auto at = [&](int column, int rowOffset) {
        // Three columns of 100 points: column 1 has its centre at 50 + 100 = 150. Row offset 0 is
        // the selected row, and negative offsets lie above it.
        return picker->convertPointToView(QPointF(50 + column * 100, mid + rowOffset * row), nullptr);
    };
    auto wheel = [&](int column, int delta) {
        QWidget *vp = w->hostView()->viewport();
        const QPoint pos = uitest::toWidget(w.window, at(column, 0));
        QWheelEvent e(pos, vp->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        // Delivered before the call returns, so the date can be checked on the next line. A delta
        // of 120 is one notch of a usual wheel.
        QCoreApplication::sendEvent(vp, &e);
    };

    uitest::tap(w.window, at(0, -1));
    EXPECT_EQ(picker->date().date(), QDate(2019, 3, 10)) << "the row above: a year back";
    // Two rows below 2019 is 2021: a click goes straight to the row it hits, not one step towards
    // it.
    uitest::tap(w.window, at(0, 2));
    EXPECT_EQ(picker->date().date(), QDate(2021, 3, 10));
    wheel(1, -120);   // towards the user: a month on
    EXPECT_EQ(picker->date().date(), QDate(2021, 4, 10));
    wheel(2, 120);
    wheel(2, 60);     // half a notch waits for the other half
    EXPECT_EQ(picker->date().date(), QDate(2021, 4, 9));
    wheel(2, 60);
    EXPECT_EQ(picker->date().date(), QDate(2021, 4, 8));
    // Two clicks and three whole notches; the half notch that was still waiting reported nothing.
    EXPECT_EQ(changes, 5);

    // On the last day: the rows after it are empty and a click there changes nothing.
    picker->setDate(QDateTime(QDate(2026, 6, 15), QTime(0, 0)));
    // The rows hit here would be the year 2027 and June 16, both past the maximum.
    uitest::tap(w.window, at(0, 1));
    uitest::tap(w.window, at(2, 1));
    EXPECT_EQ(picker->date().date(), QDate(2026, 6, 15));
    const QImage drawn = picker->snapshot(1).qimage();
    auto inked = [&](int column, int rowOffset) {
        // Inset by 10 points at the sides and 4 above and below, so that nothing drawn at the edge
        // of a neighbouring cell counts. At scale 1 a point is a pixel, and the snapshot has the
        // picker's own coordinates, so no conversion is needed.
        const QRect cell(column * 100 + 10, int(mid + rowOffset * row - row / 2) + 4, 80, int(row) - 8);
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (drawn.pixelColor(x, y) != QColor(Qt::white))
                    return true;
        return false;
    };
    for (int column : {0, 1, 2}) {
        EXPECT_TRUE(inked(column, -1)) << "column " << column << ": the row before is offered";
        EXPECT_FALSE(inked(column, 1)) << "column " << column << ": nothing after the last date";
    }
}

namespace {
struct Limit : QObject, TextViewDelegate, SearchBarDelegate {
    int searches = 0;
    QString lastChange;
    bool shouldChangeTextInRange(TextView *v, int, int length, const QString &s) override {
        // Judges the length the text would have after the change: with "abcde" held, one more
        // letter gives 5 - 0 + 1 = 6 and is refused, while replacing two letters by one gives 4
        // and passes.
        return v->text().size() - length + s.size() <= 5;
    }
    void searchBarSearchButtonClicked(SearchBar *) override { ++searches; }
    void textDidChange(SearchBar *, const QString &t) override { lastChange = t; }
};
}  // namespace

TEST(MoreControls, TextViewLimitAndSearchBar) {
    ShownWindow w;
    Limit limit;
    auto *tv = new TextView(QRectF(10, 10, 300, 100));
    tv->setDelegate(&limit);
    w->addSubview(tv);
    uitest::tapView(tv);
    ASSERT_TRUE(tv->isFirstResponder());
    QTest::keyClicks(w->hostView(), "abcdefgh");
    // Keys arrive one at a time, so the first five are accepted and the last three refused one by
    // one; a single paste of all eight would be refused whole.
    EXPECT_EQ(tv->text(), "abcde");
    tv->resignFirstResponder();

    auto *bar = new SearchBar(QRectF(0, 200, 320, 44));
    bar->setDelegate(&limit);
    bar->setPlaceholder(QString::fromUtf8("搜索歌曲"));
    w->addSubview(bar);
    ASSERT_TRUE(bar->becomeFirstResponder());
    QTest::keyClicks(w->hostView(), "love");
    // The delegate gets the whole text after a change, not the letter typed.
    EXPECT_EQ(limit.lastChange, "love");
    QTest::keyClick(w->hostView(), Qt::Key_Return);
    EXPECT_EQ(limit.searches, 1);
}

TEST(MoreControls, TextViewDrawsInItsFontAndColour) {
    ShownWindow w;
    auto *tv = new TextView(QRectF(10, 10, 300, 100));
    w->addSubview(tv);
    tv->setTextColor(QColor(220, 0, 0));
    tv->setFont(Font::boldSystemFontOfSize(30));   // after the colour, as a reply box sets them
    tv->setText(QStringLiteral("WWW"));
    tv->setTextColor(QColor(220, 0, 0));             // the same colour again changes nothing
    EXPECT_EQ(tv->editor()->font().pixelSize(), 30);
    View::flushLayouts();
    const QImage shot = tv->snapshot(1).qimage();
    // Start values that any match replaces: with no match bottom stays -1, which the assertion
    // after the loop catches.
    int top = shot.height(), bottom = -1;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Takes solid letter pixels and skips blended edges: half red, half white is about
            // (237, 127, 127), too light to count.
            if (c.red() > 150 && c.green() < 80 && c.blue() < 80) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    ASSERT_GE(bottom, 0) << "no text in the chosen colour";
    // Capitals at 30 pixels stand clearly taller than this, while those of a font left at about
    // half the size would not reach it.
    EXPECT_GE(bottom - top, 18) << "the letters are not drawn at the font's size";
}

TEST(MoreControls, ImagesByNameAndPlaceholder) {
    const Image back = Image::named("nav_back");
    ASSERT_FALSE(back.isNull());
    EXPECT_FALSE(back.isPlaceholder());
    EXPECT_EQ(back.scale(), 2.0);   // the @2x file is preferred
    // In points: 48 x 48 pixels at scale 2.
    EXPECT_EQ(back.size(), QSizeF(24, 24));
    const Image missing = Image::named("no_such_picture");
    EXPECT_TRUE(missing.isPlaceholder());
    // An unknown name gives a picture that can still be drawn, whereas data that cannot be decoded
    // gives a null one, so callers need a different test for each.
    EXPECT_FALSE(missing.isNull());
    EXPECT_TRUE(Image::fromData("not an image").isNull());
    const Image fromPng = Image::fromData(back.pngData(), 2.0);
    EXPECT_EQ(fromPng.pixelSize(), back.pixelSize());
    EXPECT_FALSE(back.jpegData(0.5).isEmpty());
    EXPECT_EQ(back.blurred(2).pixelSize(), back.pixelSize());
}
