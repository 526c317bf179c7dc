// The search bar, the blue-placeholder field, the keyword label, the prompt and the sheet badge.
#include "ActionSheet.h"
#include "ActionSheetBadge.h"
#include "Button.h"
#include "DetailTextView.h"
#include "GrayPageControl.h"
#include "ImageView.h"
#include "KUITextField.h"
#include "RQAlertPrompt.h"
#include "TextField.h"
#include "UIBadgeView.h"
#include "UIViewBadgeView.h"
#include "WidgetTestSupport.h"
#include "SearchBarDelegate.h"
#include "Window.h"
#include "kUISearchBar.h"

#include <gtest/gtest.h>

namespace {

struct SearchListener : QObject, ui::SearchBarDelegate {
    int clicks = 0;
    void searchBarSearchButtonClicked(ui::SearchBar *) override { ++clicks; }
};

TEST(SearchBar, ButtonsTakeTheirWidthFromTheField) {
    ui::Window window(QRectF(0, 0, 320, 44));
    auto *bar = new kUISearchBar(QRectF(0, 0, 320, 44));
    window.addSubview(bar);
    bar->setBackImage(ui::Image(wt::coordinateImage(10, 10)));
    bar->setSearchButtonWithImage(ui::Image(wt::coordinateImage(30, 30)), ui::Image(wt::coordinateImage(30, 30)));
    // The button is a square as high as the bar, not the size of its 30 point picture, and ends at
    // the right edge: 320 - 44 = 276.
    EXPECT_EQ(bar->searchButton()->frame(), QRectF(276, 0, 44, 44));
    auto *left = new ui::Button(QRectF(0, 0, 50, 44));
    bar->setLeftButton(left);
    // Layout waits for a later pass; running it now brings the field's frame up to date before it
    // is read.
    ui::View::flushLayouts();
    // The left button keeps its own width of 50, and the field gets what both buttons leave: 320 -
    // 50 - 44 = 226.
    EXPECT_EQ(bar->textField()->frame(), QRectF(50, 0, 320 - 50 - 44, 44));
    SearchListener listener;
    bar->setDelegate(&listener);
    // The point lies in the search button, which covers x from 276 to 320.
    window.touchDown(QPointF(300, 22));
    window.touchUp(QPointF(300, 22));
    EXPECT_EQ(listener.clicks, 1);
    // Nothing in this test sets the text colour or the border style; the field has them from the
    // bar.
    EXPECT_EQ(bar->textField()->textColor(), QColor(Qt::red));
    EXPECT_EQ(bar->textField()->borderStyle(), ui::TextField::BorderNone);
    wt::saveGallery(&window, "search_bar");

    // A bar of another height keeps it, and its field fills it.
    kUISearchBar low(QRectF(0, 0, 200, 30));
    // This bar is in no window, so its layout is run directly. Without buttons the field takes the
    // full 200 points.
    low.layoutIfNeeded();
    EXPECT_EQ(low.frame(), QRectF(0, 0, 200, 30));
    EXPECT_EQ(low.textField()->frame(), QRectF(0, 0, 200, 30));
}

// A bordered bar with a white field (the friend and room searches) shows its whole outline,
// with "取消" and without it.
TEST(SearchBar, TheFieldLeavesTheBordersOutlineWhole) {
    kUISearchBar bar(QRectF(0, 0, 300, 32));
    // At scale 2 half a point is exactly one pixel, so the outline is only the outermost row or
    // column of the picture.
    bar.layer()->setBorderWidth(0.5);
    bar.layer()->setBorderColor(QColor(192, 194, 207));
    bar.setBackgroundColor(Qt::white);
    bar.textField()->setBackgroundColor(Qt::white);
    // The left item may be a plain view; it does not have to be a button.
    bar.setLeftButton(new ui::View(QRectF(0, 0, 30, 32)));
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        bar.setShowsCancelButton(cancel, false);
        bar.layoutIfNeeded();
        const QImage picture = bar.snapshot(2.0).qimage();
        // 300 points at scale 2 make 600 pixels. A picture of another size ends the test here,
        // before pixels outside it are read.
        ASSERT_EQ(picture.width(), 600);
        // The points are the middles of the right, left, top and bottom edges; the last row is 2 *
        // 32 - 1 = 63. Bar and field are both white, so a white pixel means that something was
        // drawn over the outline.
        for (const QPoint edge : {QPoint(599, 32), QPoint(0, 32), QPoint(300, 0), QPoint(300, 63)})
            EXPECT_NE(picture.pixelColor(edge).rgb(), QColor(Qt::white).rgb()) << edge.x() << "," << edge.y();
    }
}

TEST(TextViews, PlaceholderIsBlueAndKeywordsGetTheirOwnLook) {
    KUITextField field(QRectF(0, 0, 200, 30));
    EXPECT_EQ(field.placeholderColor(), QColor(Qt::blue));

    ui::Window window(QRectF(0, 0, 300, 40));
    window.setBackgroundColor(Qt::white);
    auto *detail = new DetailTextView(QRectF(5, 5, 290, 30));
    window.addSubview(detail);
    detail->setText(QString::fromUtf8("小明 翻唱了 《后来》，快来听听"), ui::Font::systemFontOfSize(14), Qt::darkGray);
    detail->setKeyWordTextArray({QString::fromUtf8("小明"), QString::fromUtf8("《后来》"), "missing"},
                                ui::Font::boldSystemFontOfSize(14), QColor(224, 70, 110));
    ASSERT_EQ(detail->resultAttributedString().size(), 3);
    // Positions count characters from 0: two for the name, a space, three for the verb and a space
    // put the opening bracket at 7. The title has 4 characters with its brackets. The word
    // "missing" is not in the text, and the size of 3 shows that it adds no entry.
    EXPECT_EQ(detail->resultAttributedString()[2].start, 7);
    EXPECT_EQ(detail->resultAttributedString()[2].length, 4);
    wt::saveGallery(&window, "detail_text");
}

TEST(TextViews, PromptHasOnePlainField) {
    RQAlertPrompt prompt(QString::fromUtf8("修改昵称"), nullptr, QString::fromUtf8("取消"), QString::fromUtf8("确定"));
    EXPECT_EQ(prompt.alertViewStyle(), ui::AlertView::PlainTextInput);
    EXPECT_EQ(prompt.message(), "");
    // The cancel button is counted together with the other one.
    EXPECT_EQ(prompt.numberOfButtons(), 2);
    EXPECT_NE(prompt.textFieldAtIndex(0), nullptr);
}

TEST(SheetBadge, SitsAtTheButtonsRightEnd) {
    ui::Button button(QRectF(0, 0, 300, 44));
    UIBadgeView *badge = sheetbadge::setButtonBadge(&button, "3");
    ASSERT_NE(badge, nullptr);
    // The badge is 30 by 30 and ends 10 points before the button's right edge: 300 - 10 - 30 =
    // 260. It starts 10 points from the top, so it is not centred in the height of 44.
    EXPECT_EQ(badge->frame(), QRectF(260, 10, 30, 30));
    ui::ActionSheet sheet(QString(), nullptr, QString::fromUtf8("取消"), QString(), {QString::fromUtf8("麦序")});
    // The sheet has no button with index 7, so there is nothing to put a badge on and the result
    // is null.
    EXPECT_EQ(sheetbadge::setButtonBadge(&sheet, "1", 7), nullptr);
}

TEST(GrayPageControl, DotsShowTheCurrentPageAndFollowTaps) {
    ui::Window window(QRectF(0, 0, 100, 20));
    auto *dots = new GrayPageControl(QRectF(0, 0, 100, 20));
    window.addSubview(dots);
    dots->setNumberOfPages(3);
    dots->setCurrentPage(1);
    ASSERT_EQ(dots->dots().size(), 3);
    EXPECT_EQ(dots->dots()[1]->image(), dots->activeImage);
    EXPECT_EQ(dots->dots()[0]->image(), dots->inactiveImage);
    // Three dots are centred in the width of 100, so the middle one is at 50, and the next follows
    // 16 points on.
    EXPECT_EQ(dots->dots()[1]->center(), QPointF(50, 10));
    EXPECT_EQ(dots->dots()[2]->center(), QPointF(66, 10));

    // A tap right of the current dot moves one page, and the pictures follow.
    int changes = 0;
    dots->addTarget(dots, [&](ui::Control *) { ++changes; }, ui::ControlEventValueChanged);
    // x = 90 is past the last dot at 66: the side of the tap counts, not hitting a dot.
    window.touchDown(QPointF(90, 10));
    window.touchUp(QPointF(90, 10));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(dots->currentPage(), 2);
    EXPECT_EQ(dots->dots()[2]->image(), dots->activeImage);
    EXPECT_EQ(dots->dots()[1]->image(), dots->inactiveImage);

    dots->setHidesForSinglePage(true);
    // The current page was 2 and no longer exists with one page, so it must fall back to 0. The
    // dot object stays in the list and is only hidden.
    dots->setNumberOfPages(1);
    EXPECT_EQ(dots->currentPage(), 0);
    EXPECT_TRUE(dots->dots()[0]->isHidden());
}

}  // namespace
