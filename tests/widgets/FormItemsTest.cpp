// Table-form rows: label, picture, text, number, long-text, switch, choice and action rows.
#include "DevServer.h"
#include "Label.h"
#include "MyUIImageView.h"
#include "TFImageItem.h"
#include "TFLabelItem.h"
#include "TFTableViewImageCell.h"
#include "TFTableViewLabelCell.h"
#include "TFTableViewManager.h"
#include "Switch.h"
#include "TFActionItem.h"
#include "TFBoolItem.h"
#include "TFLongTextItem.h"
#include "TFNumberItem.h"
#include "TFOptionsViewController.h"
#include "TFRadioItem.h"
#include "TFTableViewBoolCell.h"
#include "TFTableViewLongTextCell.h"
#include "TFTableViewTextCell.h"
#include "TFTextItem.h"
#include "TextField.h"
#include "TextView.h"
#include "TableView.h"
#include "TestSupport.h"
#include "WidgetTestSupport.h"
#include "Window.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

namespace {

// Two sections go in through the manager and are then read back from the cells the table made:
// label rows in section 0, picture rows in section 1. The two cover pictures differ in size, so a
// pixel size tells which of them a cell is showing.
TEST(FormItems, LabelAndPictureRows) {
    wt::InstantAnimations instant;
    sv::dev::DevServer server;
    ASSERT_TRUE(server.start(0));
    // The server offers 30 x 30 while the item below carries 75 x 75 bytes of its own; a cell
    // showing 30 x 30 would have let the download replace the bytes.
    server.setRaw("/cover.png", 200, sv::test::pngOf(wt::coordinateImage(30, 30)), "image/png");

    ui::Window window(QRectF(0, 0, 320, 300));
    auto *table = new ui::TableView(QRectF(0, 0, 320, 300), ui::TableView::Grouped);
    window.addSubview(table);
    TFTableViewManager manager(table);
    int taps = 0;
    auto *id = TFLabelItem::itemWithTitle(QString::fromUtf8("直播间号"), "100234");
    auto *untitled = TFLabelItem::itemWithTitle(QString(), "x");
    const QImage fromBytes = wt::coordinateImage(75, 75);
    // Address and bytes are both given, and the bytes win. The handler holds taps by reference, so
    // the counter has to live as long as the row can be tapped.
    auto *cover = TFImageItem::itemWithTitle(QString::fromUtf8("封面"), server.baseUrl() + "/cover.png",
                                             sv::test::pngOf(fromBytes), [&](TFImageItem *) { ++taps; });
    auto *bare = TFImageItem::itemWithTitle(QString::fromUtf8("背景"), QString());
    manager.addSection({id, untitled});
    manager.addSection({cover, bare});
    // With 85-point rows a 75-point picture leaves 5 points above and 5 below, which is the y of 5
    // checked further down.
    table->setRowHeight(85);
    table->reloadData();
    ui::View::flushLayouts();

    // make() takes the row first and the section second: (1, 0) is the second row of the first
    // section. The cast gives null for a cell of another class, so the assertion stops the test
    // before the pointer is used.
    auto *idCell = qobject_cast<TFTableViewLabelCell *>(table->cellForRowAtIndexPath(ui::IndexPath::make(0, 0)));
    ASSERT_NE(idCell, nullptr);
    EXPECT_EQ(idCell->valueLabel()->text(), "100234");
    EXPECT_EQ(idCell->detailTextLabel()->text(), "");
    auto *untitledCell = qobject_cast<TFTableViewLabelCell *>(table->cellForRowAtIndexPath(ui::IndexPath::make(1, 0)));
    ASSERT_NE(untitledCell, nullptr);
    // An item with a null title shows a single space, not an empty string.
    EXPECT_EQ(untitledCell->textLabel()->text(), " ");

    // Setting the value changes the item at once and leaves the visible cell alone, so the two
    // disagree until the row is shown again.
    id->setValue("100999");
    EXPECT_EQ(id->detailLabelText, "100999");
    EXPECT_EQ(idCell->valueLabel()->text(), "100234");   // shown at the next showing

    auto *coverCell = qobject_cast<TFTableViewImageCell *>(table->cellForRowAtIndexPath(ui::IndexPath::make(0, 1)));
    ASSERT_NE(coverCell, nullptr);
    EXPECT_EQ(coverCell->cellImageView()->frame(), QRectF(194, 5, 75, 75));
    EXPECT_EQ(coverCell->cellImageView()->image().pixelSize(), QSize(75, 75));
    // The condition is never true, so this waits out the full 0.3 seconds and gives a download
    // time to arrive.
    sv::test::waitUntil([] { return false; }, 0.3);   // a late download must not replace the bytes
    EXPECT_EQ(coverCell->cellImageView()->image().pixelSize(), QSize(75, 75));
    coverCell->imageViewTaped();
    EXPECT_EQ(taps, 1);
    auto *bareCell = qobject_cast<TFTableViewImageCell *>(table->cellForRowAtIndexPath(ui::IndexPath::make(1, 1)));
    ASSERT_NE(bareCell, nullptr);
    bareCell->imageViewTaped();   // no handler: nothing
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(bareCell->cellImageView()->image().isNull());   // the placeholder picture
    wt::saveGallery(&window, "form_items");
}

}  // namespace

namespace {

// Text, number, long-text, switch, choice and action rows: edits land in the items, number rows
// refuse letters (typed or pasted) and excess digits, swaps show other rows, selection runs the
// row's handler and the options list writes the choice back.
TEST(FormItems, EditableRowsSwapsAndChoices) {
    wt::InstantAnimations instant;
    ui::Window window(QRectF(0, 0, 320, 480));
    auto *table = new ui::TableView(QRectF(0, 0, 320, 480), ui::TableView::Grouped);
    window.addSubview(table);
    TFTableViewManager manager(table);
    auto *name = TFTextItem::itemWithTitle(QString::fromUtf8("房间名称"), "abc", QString::fromUtf8("请输入房间名称"));
    // With XXXX as the last argument the row takes four digits: of the typed 1a2345 it keeps 1,
    // refuses a, keeps 2, 3 and 4, and refuses 5.
    auto *qq = TFNumberItem::itemWithTitle(QString::fromUtf8("家族QQ群"), "", "qq", "XXXX");
    auto *notice = TFLongTextItem::itemWithTitle(QString::fromUtf8("房间公告"), "", QString::fromUtf8("请输入公告信息"));
    notice->cellHeight = 90;
    int flips = 0;
    auto *on = TFBoolItem::itemWithTitle(QString::fromUtf8("房间加密"), false, [&](TFBoolItem *) { ++flips; });
    auto *mode = TFRadioItem::itemWithTitle(QString::fromUtf8("选择模式"), "a", {"a", "b"});
    int actions = 0;
    auto *button = TFActionItem::itemWithTitle(QString::fromUtf8("创建家族"), [&](TFTableViewItem *) { ++actions; });
    button->centred = true;
    // addSection returns the index of the new section; the second one is needed again for the
    // swaps at the end.
    const int first = manager.addSection({name, qq, notice});
    const int second = manager.addSection({on, mode, button});
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    table->reloadData();
    ui::View::flushLayouts();

    auto *nameCell = qobject_cast<TFTableViewTextCell *>(table->cellForRowAtIndexPath(ui::IndexPath::make(0, 0)));
    ASSERT_NE(nameCell, nullptr);
    EXPECT_EQ(nameCell->textField()->text(), "abc");
    EXPECT_EQ(nameCell->textField()->placeholder(), QString::fromUtf8("请输入房间名称"));
    QTest::keyClicks(nameCell->textField()->lineEdit(), "d");
    EXPECT_EQ(name->value, "abcd");

    auto *qqCell = qobject_cast<TFTableViewTextCell *>(table->cellForRowAtIndexPath(ui::IndexPath::make(1, 0)));
    ASSERT_NE(qqCell, nullptr);
    QTest::keyClicks(qqCell->textField()->lineEdit(), "1a2345");
    EXPECT_EQ(qq->value, "1234");   // the letter and the fifth digit are refused
    // insert() puts text in without key events, so this reaches the field by another way than
    // typing. Field and item must both still read 1234.
    qqCell->textField()->lineEdit()->insert("x");   // a paste
    EXPECT_EQ(qq->value, "1234");
    EXPECT_EQ(qqCell->textField()->text(), "1234");

    EXPECT_EQ(manager.heightForRowAtIndexPath(table, ui::IndexPath::make(2, 0)), 90);
    auto *noticeCell = qobject_cast<TFTableViewLongTextCell *>(table->cellForRowAtIndexPath(ui::IndexPath::make(2, 0)));
    ASSERT_NE(noticeCell, nullptr);
    EXPECT_FALSE(noticeCell->placeholderLabel()->isHidden());
    noticeCell->textView()->setText(QString::fromUtf8("今晚八点"));
    EXPECT_EQ(notice->value, QString::fromUtf8("今晚八点"));

    auto *switchCell = qobject_cast<TFTableViewBoolCell *>(table->cellForRowAtIndexPath(ui::IndexPath::make(0, 1)));
    ASSERT_NE(switchCell, nullptr);
    switchCell->switchView()->setOn(true);
    // The switch is set first and the event sent after it. One flip in total means that setOn
    // alone does not run the handler.
    switchCell->switchView()->sendActionsForControlEvents(ui::ControlEventValueChanged);
    EXPECT_TRUE(on->value);
    EXPECT_EQ(flips, 1);

    // Selecting the choice row runs its handler; the options list writes the choice back.
    bool chosen = false;
    mode->selectionHandler = [&](TFTableViewItem *) {
        // The list is made without an owner, so the handler deletes it. It is given the row's own
        // item, which is how the choice of row 1, "b", gets back to mode.
        auto *list = new TFOptionsViewController(mode, [&] { chosen = true; });
        list->view();
        list->didSelectRowAtIndexPath(list->tableView(), ui::IndexPath::make(1, 0));
        delete list;
    };
    manager.didSelectRowAtIndexPath(table, ui::IndexPath::make(1, 1));
    EXPECT_TRUE(chosen);
    EXPECT_EQ(mode->value(), "b");
    EXPECT_EQ(mode->detailLabelText, "b");
    manager.didSelectRowAtIndexPath(table, ui::IndexPath::make(2, 1));
    EXPECT_EQ(actions, 1);

    // A swap shows other rows; the rows taken out stay alive for the next swap.
    manager.replaceItemsInSection(second, {on, button});
    // Taking mode out of the middle moves button up from row 2 to row 1, and mode has no valid
    // index path while it is not shown.
    EXPECT_EQ(manager.numberOfRowsInSection(table, second), 2);
    EXPECT_FALSE(manager.indexPathForItem(mode).isValid());
    EXPECT_EQ(manager.indexPathForItem(button), ui::IndexPath::make(1, 1));
    // mode goes in again through the old pointer, which works only because the swap above did not
    // delete it.
    manager.replaceItemsInSection(second, {on, mode});
    EXPECT_EQ(manager.indexPathForItem(mode), ui::IndexPath::make(1, 1));
    ui::View::flushLayouts();
    wt::saveGallery(&window, "form_rows");
}

}  // namespace
