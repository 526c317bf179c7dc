// The gift grid in both layouts: rows for a count of gifts, slots a reused row hides, prices with
// their coin icon, counts held, sound marks and taps.

#include "Gift.h"
#include "GiftListCell.h"
#include "GiftListTableView.h"
#include "GiftTestFixture.h"
#include "ImageView.h"
#include "Label.h"
#include "ModelSupport.h"
#include "SendGiftDelegate.h"
#include "UIAsyncImageView.h"
#include "Window.h"

#include <QObject>

namespace {

// Set as the table's viewController, this takes the place of the send-gift screen. It keeps shared
// pointers, so a gift handed over stays readable even after its table is gone.
struct TapRecorder : QObject, SendGiftDelegate {
    std::vector<std::shared_ptr<Gift>> sent;
    void sendGift(const std::shared_ptr<Gift> &gift) override { sent.push_back(gift); }
};

// Each gift gets a held count of "3", which only the gift library test reads. Without a sound
// argument the path stays a null string.
std::shared_ptr<Gift> makeGift(const QString &gid, const QString &price, const QString &sound = QString()) {
    auto g = ModelSupport::makeModel<Gift>();
    g->gid = gid;
    g->name = QStringLiteral("礼物%1").arg(gid);
    g->price = price;
    g->giftcount = QStringLiteral("3");
    g->soundpath = sound;
    return g;
}

class GiftGridTest : public GiftTestFixture {
protected:
    // Type 0 gives the catalogue and type 1 the gift library. Gift i gets gid i+1 and price
    // (i+1)*10, so three gifts cost 10, 20 and 30, and only the first has a sound path.
    GiftListTableView *table(int type, int gifts) {
        auto *t = new GiftListTableView(QRectF(0, 0, 320, 480));
        t->setGiftListTableType(type);
        t->viewController = &recorder;
        for (int i = 0; i < gifts; ++i)
            t->giftCountListArray.push_back(makeGift(QString::number(i + 1), QString::number((i + 1) * 10), i == 0 ? "http://x/s.mp3" : ""));
        window->addSubview(t);
        t->reloadData();
        // The tests read cells and frames as soon as this returns, so pending layout has to be
        // done here.
        ui::View::flushLayouts();
        return t;
    }
    // The cast gives null when there is no cell at that row or it is of another class, so a test
    // must know the row exists before using the result.
    GiftListCell *row(GiftListTableView *t, int r) {
        return qobject_cast<GiftListCell *>(t->cellForRowAtIndexPath(ui::IndexPath(0, r)));
    }
    // Counts by the picture alone. The label, price, coin and sound mark of a slot are separate
    // views and need their own checks.
    static int visibleSlots(GiftListCell *cell) {
        int n = 0;
        for (UIAsyncImageView *p : cell->imageArray())
            n += p->isHidden() ? 0 : 1;
        return n;
    }
    TapRecorder recorder;
};

TEST_F(GiftGridTest, RowsAreTheGiftCountInThreesRoundedUp) {
    // Three gifts fill a row and a remainder opens one more: 6 gifts make 2 rows, 7 make 3. An
    // empty list must give 0, not one blank row.
    const struct {
        int gifts, rows;
    } cases[] = {{0, 0}, {1, 1}, {3, 1}, {4, 2}, {6, 2}, {7, 3}, {600, 200}};
    for (const auto &c : cases) {
        GiftListTableView *t = table(0, c.gifts);
        EXPECT_EQ(t->numberOfRowsInSection(t, 0), c.rows) << c.gifts << " gifts";
        // The height is asked even when there are no rows, so it must not depend on a gift being
        // there.
        EXPECT_EQ(t->heightForRowAtIndexPath(t, ui::IndexPath(0, 0)), 130);
        // Takes the table out of the window before the next case adds its own, so tables don't
        // pile up in it.
        t->removeFromSuperviewAndDelete();
    }
}

TEST_F(GiftGridTest, TheLastRowShowsItsGiftsAndHidesTheOtherSlotsOfAReusedRow) {
    GiftListTableView *t = table(0, 4);
    GiftListCell *first = row(t, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(visibleSlots(first), 3);
    // The same cell filled with the last row keeps nothing of the first.
    first->cellForGift({t->giftCountListArray[3]});
    // Three pictures were showing before the refill, so a count of 1 proves that slots 1 and 2
    // were actively hidden.
    EXPECT_EQ(visibleSlots(first), 1);
    // Starts at 1 because slot 0 now holds the fourth gift. Every part of an unused slot is
    // checked, as each is hidden on its own.
    for (int i = 1; i < 3; ++i) {
        EXPECT_TRUE(first->labelArray()[size_t(i)]->isHidden());
        EXPECT_TRUE(first->valueLabelArray()[size_t(i)]->isHidden());
        EXPECT_TRUE(first->glodenImageArray()[size_t(i)]->isHidden());
        EXPECT_TRUE(first->soundIconArray()[size_t(i)]->isHidden());
    }
    EXPECT_EQ(first->labelArray()[0]->text(), QStringLiteral("礼物4"));
    GiftListCell *second = row(t, 1);
    // Here the table fills the row itself: of 4 gifts, 3 go to row 0, which leaves one for row 1.
    EXPECT_EQ(visibleSlots(second), 1);
}

TEST_F(GiftGridTest, CatalogueShowsPricesInCoinsWithTheIconBesideAndOnlySoundGiftsMarked) {
    GiftListTableView *t = table(0, 3);
    GiftListCell *cell = row(t, 0);
    EXPECT_EQ(cell->valueLabelArray()[0]->text(), QStringLiteral("10悦币"));
    EXPECT_EQ(cell->valueLabelArray()[2]->text(), QStringLiteral("30悦币"));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(cell->glodenImageArray()[size_t(i)]->isHidden());
    EXPECT_FALSE(cell->soundIconArray()[0]->isHidden());
    // The second gift's sound path is an empty string, which must count as no sound.
    EXPECT_TRUE(cell->soundIconArray()[1]->isHidden());
    shoot(window, "gift_grid");
}

TEST_F(GiftGridTest, ALongPriceWidensTheLabelAroundItsCentreAndTheCoinFollowsItsLeftEdge) {
    GiftListTableView *t = table(0, 1);
    GiftListCell *cell = row(t, 0);
    ui::Label *value = cell->valueLabelArray()[0];
    ui::ImageView *coin = cell->glodenImageArray()[0];
    // The frames are copied before the refill because the same label and coin objects are measured
    // again afterwards.
    const QRectF shortLabel = value->frame(), shortCoin = coin->frame();
    auto pricey = makeGift("9", "123456789012");
    cell->cellForGift({pricey});
    const QRectF longLabel = value->frame(), longCoin = coin->frame();
    EXPECT_GT(longLabel.width(), shortLabel.width());
    // The centre may move by half a point, which leaves room for rounding when the width changes.
    EXPECT_NEAR(longLabel.center().x(), shortLabel.center().x(), 0.5);
    // The label grows to both sides, so its left edge moves left. The coin must move by the same
    // distance, and the next check confirms that the gap between them is unchanged.
    EXPECT_NEAR(longCoin.x() - shortCoin.x(), longLabel.x() - shortLabel.x(), 0.01);
    EXPECT_NEAR(longLabel.x() - longCoin.right(), shortLabel.x() - shortCoin.right(), 0.01);
}

TEST_F(GiftGridTest, ATapOnACataloguePictureHandsThatGiftOn) {
    GiftListTableView *t = table(0, 3);
    GiftListCell *cell = row(t, 0);
    // Calls the cell's tap handler directly with the picture as sender. The cell must find the
    // gift from that picture: slot 1 of row 0 is the second gift, gid "2".
    cell->sendGift(cell->imageArray()[1]);
    ASSERT_EQ(recorder.sent.size(), 1u);
    EXPECT_EQ(recorder.sent[0]->gid, "2");
}

TEST_F(GiftGridTest, TheGiftLibraryShowsCountsWithoutCoinsAndTakesNoTaps) {
    GiftListTableView *t = table(1, 2);
    GiftListCell *cell = row(t, 0);
    EXPECT_EQ(cell->valueLabelArray()[0]->text(), QStringLiteral("3个"));
    EXPECT_TRUE(cell->glodenImageArray()[0]->isHidden());
    const QRectF picture = cell->imageArray()[0]->frame(), value = cell->valueLabelArray()[0]->frame();
    // With no coin beside it, the count takes the picture's full width and centre. Compare the
    // catalogue, where the label's width follows its text.
    EXPECT_EQ(value.width(), picture.width());
    EXPECT_EQ(value.center().x(), picture.center().x());
    // The recorder is connected in this layout too, so an empty list means the tap was dropped
    // because of the table type and not for want of a receiver.
    cell->sendGift(cell->imageArray()[0]);
    EXPECT_TRUE(recorder.sent.empty());
    shoot(window, "gift_library");
}

}  // namespace
