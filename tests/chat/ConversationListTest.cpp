// The conversation list on its own, hosted by a small screen that records what the list reports:
// the fixed first row, row heights, which rows delete and what index they report, the unread
// badge beside the name, reused rows switching between both kinds, and one load-more at a time.

#include "ImageView.h"
#include "KBaseViewController.h"
#include "KTableDelegate.h"
#include "Label.h"
#include "NavigationController.h"
#include "NavigationWindow.h"
#include "PrivateMessage.h"
#include "Screenshot.h"
#include "TestSupport.h"
#include "UIAsyncImageView.h"
#include "View.h"
#include "kPrivateLetterCell.h"
#include "kPrivateMessageListDelegate.h"
#include "kPrivateMessageListTableView.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// A recording host stands in for the screen around the conversation table, and the fixture puts
// both on a navigation stack in a test window. Tests fill the table's source data, then call its
// data-source and delegate methods directly or move its scroll offset, and compare what the host
// recorded. Table rows run one ahead of the source data because row 0 is not a conversation. The
// name and badge test needs no table: it drives a single cell through several messages.
class Host : public KBaseViewController, public KTableDelegate, public kPrivateMessageListDelegate {
public:
    // The answer needMore gives; a test sets it to false to play a host with nothing left to load.
    bool more = true;
    int needMoreAsked = 0, doMoreAsked = 0;
    QList<ui::IndexPath> deleted, tapped;

    bool needMore(ui::TableView *) override {
        ++needMoreAsked;
        return more;
    }
    // Only counts and never finishes the load, so the list stays busy until a test calls
    // cancelLoad.
    void doMore(ui::TableView *) override { ++doMoreAsked; }
    void onDeleteRows(ui::TableView *, const QList<ui::IndexPath> &rows) override { deleted += rows; }
    ui::ViewController *viewController() override { return this; }
    void toChatViewController(const ui::IndexPath &path) override { tapped << path; }
};

// The sender's uid is 100 + id, so id 1 comes from "101", which the faceUid check relies on.
PrivateMessage message(int id, const QString &name, int unread) {
    PrivateMessage m;
    m.messageId = QString::number(id);
    m.fromUid = QString::number(100 + id);
    m.toUid = QStringLiteral("42");
    m.fromNickname = name;
    m.message = QStringLiteral("第%1条").arg(id);
    m.createTime = QStringLiteral("1369060200");
    m.newCount = unread;
    return m;
}

class ConversationListTest : public ::testing::Test, protected sv::test::NavigationWindow {
protected:
    void SetUp() override {
        // This setting is static and outlives the fixture, so TearDown has to switch it back.
        ui::View::setAnimationsInstant(true);
        openWindow();
        host = new Host;
        nav->pushViewController(host, false);
        list = new kPrivateMessageListTableView(host->view()->bounds());
        list->setKdelegate(host);
        list->setPri_delegate(host);
        host->view()->addSubview(list);
    }
    void TearDown() override {
        closeWindow();
        ui::View::setAnimationsInstant(false);
    }
    // Gives null when the row's cell is of another class; callers use the result unchecked.
    kPrivateLetterCell *cell(int row) {
        return qobject_cast<kPrivateLetterCell *>(list->cellForRowAtIndexPath(list, ui::IndexPath::make(row, 0)));
    }
    // Ids fall from count to 1 and unread counts cycle 0, 1, 2: fill(4) makes ids 4, 3, 2, 1 with
    // 0, 1, 2, 0 unread. Source entry i is shown at table row i + 1.
    void fill(int count) {
        list->sourceData().clear();
        for (int i = 0; i < count; ++i)
            list->sourceData().push_back(message(count - i, QStringLiteral("友%1").arg(i), i % 3));
        list->reloadData();
        // Lays the views out now, so that tests read settled frames and sizes.
        ui::View::flushLayouts();
    }

    Host *host = nullptr;
    kPrivateMessageListTableView *list = nullptr;
};

}  // namespace

TEST_F(ConversationListTest, RowsHeightsAndWhatDeletes) {
    // Empty: only the new-conversation row, which does not delete.
    fill(0);
    ASSERT_EQ(list->numberOfRowsInSection(0), 1);
    EXPECT_EQ(list->heightForRowAtIndexPath(list, ui::IndexPath::make(0, 0)), 47);
    EXPECT_FALSE(list->canEditRowAtIndexPath(list, ui::IndexPath::make(0, 0)));
    // Called directly, past canEditRowAtIndexPath, so the list itself must ignore a delete on row
    // 0.
    list->commitEditingStyle(list, ui::TableViewCellEditingStyle::Delete, ui::IndexPath::make(0, 0));
    EXPECT_TRUE(host->deleted.isEmpty());
    kPrivateLetterCell *first = cell(0);
    EXPECT_FALSE(first->newPrivateLetterImageView()->isHidden());
    EXPECT_TRUE(first->userNameLabel()->isHidden());

    fill(4);
    ASSERT_EQ(list->numberOfRowsInSection(0), 5);
    for (int row = 1; row <= 4; ++row) {
        EXPECT_EQ(list->heightForRowAtIndexPath(list, ui::IndexPath::make(row, 0)), 69);
        EXPECT_TRUE(list->canEditRowAtIndexPath(list, ui::IndexPath::make(row, 0)));
        // The bottom edge on the last conversation only.
        EXPECT_EQ(cell(row)->buttomImageView()->isHidden(), row != 4) << row;
    }
    // The host gets an index into the source data, not a table row: row 3 is reported as 2.
    list->commitEditingStyle(list, ui::TableViewCellEditingStyle::Delete, ui::IndexPath::make(3, 0));
    ASSERT_EQ(host->deleted.size(), 1);
    EXPECT_EQ(host->deleted[0], ui::IndexPath::make(2, 0));
    EXPECT_EQ(list->sourceData().size(), 4u);   // the list removes nothing itself

    // Taps, row 0 included, reach the host unchanged.
    list->didSelectRowAtIndexPath(list, ui::IndexPath::make(0, 0));
    list->didSelectRowAtIndexPath(list, ui::IndexPath::make(2, 0));
    // Unlike deletes, taps keep the table row: row 2 arrives as 2, so the host must allow for the
    // fixed row itself.
    EXPECT_EQ(host->tapped, QList<ui::IndexPath>({ui::IndexPath::make(0, 0), ui::IndexPath::make(2, 0)}));

    const QString dir = sv::test::artifactDir() + QStringLiteral("/pm");
    QDir().mkpath(dir);
    ui::Screenshot::save(host->view(), dir + QStringLiteral("/conversation-rows.png"));
}

// Name and badge share 170 points. The name may fill them alone, but with unread messages it must
// give way so that the badge still ends inside them.
TEST_F(ConversationListTest, NameAndBadgeStayWithinTheirRoom) {
    struct Case {
        QString name;
        int unread;
    };
    const QList<Case> cases = {{QStringLiteral("短"), 0},
                               {QStringLiteral("短"), 3},
                               {QString(40, QChar(0x540D)), 0},
                               {QString(40, QChar(0x540D)), 12},
                               {QString(40, QLatin1Char('W')), 999}};
    // One cell serves every case, so a width or hidden badge left over from the previous message
    // would show up as a failure.
    kPrivateLetterCell probe;
    for (const Case &c : cases) {
        probe.hideAllSubview(false);
        probe.cellForPrivateMessage(message(1, c.name, c.unread));
        const QRectF name = probe.userNameLabel()->frame();
        const QRectF badge = probe.badgeView()->frame();
        EXPECT_EQ(probe.badgeView()->isHidden(), c.unread == 0) << c.name.size();
        EXPECT_LE(name.width(), 170) << c.name.size();
        if (c.unread > 0) {
            EXPECT_EQ(probe.countLabel()->text(), QStringLiteral(" %1 ").arg(c.unread));
            EXPECT_GE(badge.left(), name.right());
            // Measured from the name's left edge to the badge's right edge, with half a point
            // allowed for rounding.
            EXPECT_LE(badge.right() - name.left(), 170.5) << c.name.size() << " " << c.unread;
        }
        if (c.unread == 0 && c.name.size() == 40) {
            EXPECT_NEAR(name.width(), 170, 0.5);   // without a badge the name has the whole room
        }
    }
    // Back and forth between both kinds of row: every part shows again.
    probe.hideAllSubview(true);
    EXPECT_TRUE(probe.headerImageView()->isHidden());
    EXPECT_FALSE(probe.newPrivateLetterImageView()->isHidden());
    probe.hideAllSubview(false);
    for (ui::View *v : std::initializer_list<ui::View *>{probe.headerImageView(), probe.userNameLabel(), probe.timeLabel(),
                                                         probe.contentLabel(), probe.arrowImageView(), probe.backImageView()})
        EXPECT_FALSE(v->isHidden());
    EXPECT_TRUE(probe.newPrivateLetterImageView()->isHidden());
    // The last message had id 1, hence 100 + 1; switching the kind of row back and forth leaves
    // the uid in place.
    EXPECT_EQ(probe.faceUid(), QStringLiteral("101"));
}

TEST_F(ConversationListTest, OneLoadMoreUntilTheHostAnswers) {
    fill(20);
    // The largest normal offset plus 40, so the table is pulled past its end. With the row heights
    // checked earlier, the rows alone come to 47 + 20 × 69 = 1427 points.
    const double end = list->contentSize().height() - list->bounds().height() + 40;
    list->setContentOffset(QPointF(0, end));
    EXPECT_EQ(host->doMoreAsked, 1);
    EXPECT_TRUE(list->isBusy());
    EXPECT_TRUE(list->tableFooterView());   // the spinner
    list->setContentOffset(QPointF(0, end + 5));
    list->setContentOffset(QPointF(0, end + 20));
    // While a load is pending the list does not even ask needMore again, however far it is
    // scrolled.
    EXPECT_EQ(host->needMoreAsked, 1);
    EXPECT_EQ(host->doMoreAsked, 1);

    // Plays the host's answer: it ends the busy state and removes the footer, which makes another
    // load possible.
    list->cancelLoad();
    EXPECT_FALSE(list->isBusy());
    EXPECT_FALSE(list->tableFooterView());
    // Nothing more to load: no spinner, nothing asked.
    host->more = false;
    // Both offsets differ from the earlier ones, so each is a real scroll past the end;
    // doMoreAsked staying at 1 shows that needMore's refusal holds.
    list->setContentOffset(QPointF(0, end + 30));
    list->setContentOffset(QPointF(0, end + 35));
    EXPECT_EQ(host->doMoreAsked, 1);
    EXPECT_FALSE(list->tableFooterView());
    list->reloadData();
    EXPECT_FALSE(list->isBusy());
}
