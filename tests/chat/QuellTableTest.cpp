// The bubble table: grouping by time gaps, order, section keys, row heights and bubble layout.

#include "KUIControl.h"
#include "Label.h"
#include "NSQuellData.h"
#include "UIQuellTableView.h"
#include "UIQuellTableViewCell.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// The table is handed a plain pointer to this source, so each test declares it before the table
// and it outlives it. The bubbles themselves are shared with the table, which lets a test read the
// marks the table sets on them.
class Bubbles : public UIQuellTableViewDataSource {
public:
    std::vector<NSQuellDataPtr> list;
    int rowsForQuellTable(UIQuellTableView *) override { return int(list.size()); }
    NSQuellDataPtr quellTableViewDataForRow(UIQuellTableView *, int row) override { return list[size_t(row)]; }
};

// In seconds. Only the differences between the offsets added to it matter for the grouping.
constexpr double kBase = 1.7e9;

QStringList keys(const UIQuellTableView &t) {
    QStringList k;
    for (const auto &[key, rows] : t.quellDictionary())
        k << QString::number(key) + ":" + QString::number(rows.size());
    return k;
}

}  // namespace

TEST(QuellTable, GroupsByTheGapToThePreviousBubble) {
    // The gap is measured to the bubble just before, not to the start of the section: 0, 50, 100,
    // 150 spans 150 s and stays whole. A section's key is the place of its first bubble in time
    // order. The last case sorts to 0, 50, 100, 150, 300, so 300 opens a section at place 4,
    // giving "4:1" and not "1:1".
    const struct {
        const char *name;
        std::vector<double> offsets;
        QStringList sections;   // "key:rows"
    } cases[] = {
        {"one bubble", {0}, {"0:1"}},
        {"59 s apart", {0, 59}, {"0:2"}},
        {"61 s apart", {0, 61}, {"0:1", "1:1"}},
        {"a run of close ones", {0, 50, 100, 150}, {"0:4"}},
        {"out of order", {150, 0, 300, 100, 50}, {"0:4", "4:1"}},
    };
    for (const auto &c : cases) {
        Bubbles ds;
        for (double o : c.offsets)
            ds.list.push_back(NSQuellData::dataWithText(QString::number(o), kBase + o, 1, QString()));
        UIQuellTableView table(QRectF(0, 0, 320, 480));
        table.setQuellDataSource(&ds);
        table.reloadData();
        EXPECT_EQ(keys(table), c.sections) << c.name;
        // Every section opens with a time header, the rest carry none; rows are in time order.
        double last = 0;
        // The last date is carried over from one section to the next, so the order is checked
        // through the whole table and not just inside each section.
        for (const auto &[key, rows] : table.quellDictionary()) {
            for (size_t i = 0; i < rows.size(); ++i) {
                EXPECT_EQ(rows[i].header.isEmpty(), i != 0) << c.name;
                EXPECT_GE(rows[i].data->date, last) << c.name;
                last = rows[i].data->date;
            }
        }
        EXPECT_EQ(table.numberOfSections(), c.sections.size()) << c.name;
    }
}

TEST(QuellTable, SectionsAreOrderedByNumberAndOnlyTheThreeNewestScroll) {
    Bubbles ds;
    // Eleven are needed to tell numbers from text: as text, key 10 would sort right after 1, and
    // section 9 would then show m8. The step of 100 s is wide enough to split every pair.
    for (int i = 0; i < 11; ++i)   // each a section of its own: keys 0 .. 10
        ds.list.push_back(NSQuellData::dataWithText(QStringLiteral("m%1").arg(i), kBase + i * 100, i % 2, QString()));
    UIQuellTableView table(QRectF(0, 0, 320, 480));
    table.setQuellDataSource(&ds);
    table.reloadData();
    ASSERT_EQ(table.numberOfSections(), 11);
    EXPECT_EQ(table.rowAt(ui::IndexPath::make(0, 9))->data->text, "m9");
    EXPECT_EQ(table.rowAt(ui::IndexPath::make(0, 10))->data->text, "m10");
    int scrolling = 0;
    for (const auto &b : ds.list)
        scrolling += b->isScroll;
    EXPECT_EQ(scrolling, 3);
    EXPECT_TRUE(ds.list.back()->isScroll);
    // The three newest are m8 to m10, so m7 is the nearest bubble that has to stay unmarked.
    EXPECT_FALSE(ds.list[7]->isScroll);
}

TEST(QuellTable, RowHeightsAndBubbleLayout) {
    Bubbles ds;
    // The bubbles lie 1 s apart and share section 0, so only the first row gets a header. They
    // cover a short own line, an own text long enough to wrap, and a short line from the other
    // side.
    ds.list = {NSQuellData::dataWithText(QStringLiteral("好"), kBase, 0, QString()),
               NSQuellData::dataWithText(QString(200, QChar(0x6587)), kBase + 1, 0, QString()),
               NSQuellData::dataWithText(QStringLiteral("hi"), kBase + 2, 1, QString())};
    UIQuellTableView table(QRectF(0, 0, 320, 480));
    table.setQuellDataSource(&ds);
    table.reloadData();
    const auto &rows = table.quellDictionary().at(0);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_GE(rows[0].height, 105);   // the 75-point least row plus its time header
    EXPECT_TRUE(rows[0].isSingleLine);
    EXPECT_FALSE(rows[1].isSingleLine);
    EXPECT_GT(rows[1].height, rows[2].height);

    UIQuellTableViewCell cell;
    // The frame takes the height the table worked out for the row, and is set before the data
    // because the bubble is laid out inside it.
    cell.setFrame(QRectF(0, 0, 320, rows[0].height));
    cell.setDataInternal(rows[0]);   // own, one short line, with a header
    EXPECT_EQ(cell.contentLabel()->textAlignment(), ui::TextAlignment::Right);
    EXPECT_GE(cell.quellView()->frame().width(), 45);
    EXPECT_GE(cell.quellView()->frame().height(), 51);
    EXPECT_LE(cell.quellView()->frame().right(), 320 - 55 + 0.01);   // left of the own face
    EXPECT_FALSE(cell.headerLabel()->isHidden());
    EXPECT_NEAR(cell.headerLabel()->frame().center().x(), 160, 1);

    // The same cell is filled again, as a table does when it reuses one. The right alignment and
    // the visible header left by the first row must both be undone.
    cell.setDataInternal(rows[1]);   // own, several lines
    EXPECT_EQ(cell.contentLabel()->textAlignment(), ui::TextAlignment::Left);
    EXPECT_TRUE(cell.headerLabel()->isHidden());

    cell.setDataInternal(rows[2]);   // the other side: right of its face at the left edge
    EXPECT_EQ(cell.contentLabel()->textAlignment(), ui::TextAlignment::Left);
    EXPECT_DOUBLE_EQ(cell.quellView()->frame().x(), 10 + 45);
}

TEST(QuellTable, TapReportsTheVeryBubbleEvenWithTheSameTime) {
    struct Taps : UIQuellTableViewDelegate {
        NSQuellDataPtr last;
        void delegateMessagesForIndexPath(const NSQuellDataPtr &b) override { last = b; }
    } taps;
    Bubbles ds;
    // Both bubbles carry the same time, so a lookup by date could not tell them apart. They also
    // have to keep the order of the source, or row 1 would be "a".
    ds.list = {NSQuellData::dataWithText(QStringLiteral("a"), kBase, 1, QString()),
               NSQuellData::dataWithText(QStringLiteral("b"), kBase, 1, QString())};
    UIQuellTableView table(QRectF(0, 0, 320, 480));
    table.setQuellDataSource(&ds);
    table.setQuellDelegate(&taps);
    table.reloadData();
    table.didSelectRowAtIndexPath(&table, ui::IndexPath::make(1, 0));
    // Compares the pointers, so another bubble with equal contents would not pass.
    EXPECT_EQ(taps.last, ds.list[1]);
}
