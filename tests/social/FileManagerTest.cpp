// The picked-picture store behind the arranging grid: names made only from digests, the list in
// order, the temporary area committed, deletion of an entry and its files, and lists that are
// damaged or name files outside the store; the grid itself: holding, dragging past the fixed
// places, closing a tile, and the order it writes back.

#include "FileManager.h"
#include "Crypto.h"
#include "Files.h"
#include "Image.h"
#include "MyPivotLauncherItem.h"
#include "MyPivotLauncherScrollView.h"
#include "MyPivotLauncherView.h"
#include "MyPivotLauncherViewDelegate.h"
#include "Button.h"
#include "Scheduler.h"
#include "ScrollView.h"
#include "Paths.h"
#include "TestSupport.h"
#include "Value.h"

#include <QImage>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// A plain fill makes the bytes depend on the colour alone: two calls with one colour give
// identical pictures, two colours give different ones. The tests for shared file names rely on
// this.
ui::Image storePicture(const QColor &colour) {
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(colour);
    return ui::Image(image);
}

QString docs(const QString &rel) { return fnd::paths::documents() + QLatin1Char('/') + rel; }

// `count` tiles without pictures, tagged in order; all but the first two can be closed.
MyPivotLauncherView::Page plainTiles(int count) {
    MyPivotLauncherView::Page page;
    for (int i = 0; i < count; ++i) {
        auto *item = new MyPivotLauncherItem(QString::number(i), QString(), QString(), i >= 2);
        // The tag keeps a tile's first place wherever it is dragged later. With the base of 2000
        // that the grid test checks, tile 3 is tagged 2003.
        item->setTag(MyPivotLauncherItem::kTagBase + i);
        page << item;
    }
    return page;
}

class FileManagerTest : public ::testing::Test {
protected:
    // An empty home means an empty picture list, which the exact entry counts in the tests depend
    // on.
    void SetUp() override { sv::test::resetHome(); }
};

TEST_F(FileManagerTest, PicturesAreNamedByTheirBytesOrKeyAndListedInOrder) {
    FileManager store;
    ASSERT_TRUE(store.saveImages(storePicture(Qt::red)));
    ASSERT_TRUE(store.saveImages(storePicture(Qt::blue)));
    // With a key the name comes from the key's digest, not from the picture's bytes; the check on
    // entry 2 recomputes it.
    ASSERT_TRUE(store.saveImages(storePicture(Qt::green), QStringLiteral("/picked/one.jpg")));
    EXPECT_FALSE(store.saveImages(ui::Image())) << "nothing to store";
    // Picture files are waited for before they are opened below.
    FileManager::waitForWrites();
    const fnd::Value list = store.getPlistInfo();
    ASSERT_EQ(list.count(), 3);
    EXPECT_NE(list.at(0).stringForKey("originalImageData"), list.at(1).stringForKey("originalImageData"))
        << "two unkeyed pictures never share a name";
    EXPECT_EQ(list.at(2).stringForKey("originalImageData"), fnd::md5Hex(QByteArray("/picked/one.jpg")) + "_original");
    for (int i = 0; i < 3; ++i) {
        const QString original = store.getOriginalImagePath(list.at(i));
        EXPECT_TRUE(original.startsWith(docs("ImageCropper/Images/")));
        QImage full, thumb;
        EXPECT_TRUE(full.load(original, "PNG"));
        EXPECT_EQ(full.size(), QSize(300, 200));
        EXPECT_TRUE(thumb.load(store.getThumbnailImagePath(list.at(i)), "PNG"));
        // The source is 300 by 200, so the square thumbnail does not keep its proportions.
        EXPECT_EQ(thumb.size(), QSize(64, 64));
    }
    EXPECT_EQ(store.getPlistInfoFilter().count(), 1) << "the first two places are fixed";

    // The grid's new order is written back; deleting an entry takes its two files.
    ASSERT_TRUE(store.writeMainList({2, 0, 1, 7}));
    // The 7 names no entry and is dropped: {2, 0, 1, 7} over three entries puts old entry 2 first,
    // then 0 and 1, and the count stays 3.
    const fnd::Value reordered = store.getPlistInfo();
    ASSERT_EQ(reordered.count(), 3);
    EXPECT_EQ(reordered.at(0), list.at(2));
    // Both paths are taken before the deletion, because afterwards index 1 names a different
    // entry.
    const QString gone = store.getOriginalImagePath(reordered.at(1));
    const QString goneThumb = store.getThumbnailImagePath(reordered.at(1));
    ASSERT_TRUE(store.deleteImageAtIndex(1));
    EXPECT_FALSE(fnd::files::exists(gone));
    EXPECT_FALSE(fnd::files::exists(goneThumb));
    EXPECT_EQ(store.getPlistInfo().count(), 2);
    // Two entries are left, so index 5 is out of range and the call reports failure instead of
    // touching the list.
    EXPECT_FALSE(store.deleteImageAtIndex(5));
}

TEST_F(FileManagerTest, IdenticalPicturesShareFilesUntilTheLastEntryNamingThemGoes) {
    // The cases are the main area named by bytes, the temporary area named by bytes, and the main
    // area named by a key.
    struct Case {
        bool tmp;
        QString key;
    } cases[] = {{false, QString()}, {true, QString()}, {false, QStringLiteral("/picked/same.jpg")}};
    for (const Case &c : cases) {
        sv::test::resetHome();
        FileManager store(c.tmp);
        // This goes to the main list even when the store was made for the temporary area, so it
        // does not show up in that store's own list.
        ASSERT_TRUE(store.saveImages(storePicture(Qt::yellow)));   // a neighbour in the main area
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(c.tmp ? store.saveTmpImages(storePicture(Qt::magenta), c.key) : store.saveImages(storePicture(Qt::magenta), c.key));
        FileManager::waitForWrites();
        const fnd::Value list = store.getPlistInfo();
        // Where the first magenta entry sits in the list this store reads: after the yellow
        // neighbour at 0 in the main list, or at 0 in the temporary one.
        const int first = c.tmp ? 0 : 1;
        ASSERT_EQ(list.count(), first + 2) << c.tmp << c.key.toStdString();
        ASSERT_EQ(list.at(first), list.at(first + 1)) << "the same bytes (or key) give the same names";
        // The paths are worked out once and kept, since after the last deletion no entry is left
        // to ask them from.
        const QString original = store.getOriginalImagePath(list.at(first));
        const QString thumbnail = store.getThumbnailImagePath(list.at(first));
        const QString name = list.at(first).stringForKey("originalImageData");

        // Deleting one leaves the other's picture whole.
        ASSERT_TRUE(c.tmp ? store.deleteTmpImages(name) : store.deleteImageAtIndex(first));
        // One entry goes, not both, even in the temporary case, where deletion is by the name the
        // two entries share.
        ASSERT_EQ(store.getPlistInfo().count(), first + 1);
        QImage kept;
        EXPECT_TRUE(kept.load(original, "PNG")) << c.tmp << c.key.toStdString();
        EXPECT_TRUE(fnd::files::exists(thumbnail));
        // The last one takes the files with it.
        ASSERT_TRUE(c.tmp ? store.deleteTmpImages(name) : store.deleteImages(name));
        EXPECT_FALSE(fnd::files::exists(original));
        EXPECT_FALSE(fnd::files::exists(thumbnail));
        // What remains is the neighbour in the main area (1) or nothing in the temporary one (0).
        EXPECT_EQ(store.getPlistInfo().count(), first);
    }
}

TEST_F(FileManagerTest, TheTemporaryAreaCommitsIntoTheMainOne) {
    FileManager store;
    ASSERT_TRUE(store.saveImages(storePicture(Qt::red)));
    ASSERT_TRUE(store.saveTmpImages(storePicture(Qt::yellow)));
    ASSERT_TRUE(store.saveTmpImages(storePicture(Qt::cyan)));
    EXPECT_EQ(store.getPlistInfoAndTmpFilter().count(), 2) << "no main entry past the fixed two, then both temporary ones";
    ASSERT_TRUE(store.moveTmpImages());
    // With the temporary list gone, a later commit cannot bring the same entries in again: the
    // second round below ends at 3 + 2 = 5 entries.
    EXPECT_FALSE(fnd::files::exists(docs("ImageCropper/pickerImagesTmp.plist")));
    const fnd::Value main = store.getPlistInfo();
    ASSERT_EQ(main.count(), 3);
    // Entry 0 was saved straight into the main area; 1 and 2 came from the temporary one. Their
    // paths are now resolved in the main area, so the files must have moved along with the list.
    for (int i = 1; i < 3; ++i) {
        EXPECT_TRUE(fnd::files::exists(store.getOriginalImagePath(main.at(i))));
        EXPECT_TRUE(fnd::files::exists(store.getThumbnailImagePath(main.at(i))));
    }
    // A store opened on the temporary area after the commit finds no list file and reads that as
    // an empty list.
    FileManager tmp(true);
    EXPECT_EQ(tmp.getPlistInfo().count(), 0);
    EXPECT_EQ(tmp.getImagesDirectoyAbsolute(), "ImageCropper/ImagesTmp");

    // Two identical unkeyed pictures share their files: both are committed, and the first one
    // deleted leaves the second whole.
    ASSERT_TRUE(store.saveTmpImages(storePicture(Qt::magenta)));
    ASSERT_TRUE(store.saveTmpImages(storePicture(Qt::magenta)));
    FileManager::waitForWrites();
    ASSERT_TRUE(store.moveTmpImages());
    const fnd::Value both = store.getPlistInfo();
    ASSERT_EQ(both.count(), 5);
    // Both entries name the same files, so moving them for the first must not make the second fail
    // or drop out.
    for (int i = 3; i < 5; ++i)
        EXPECT_TRUE(fnd::files::exists(store.getOriginalImagePath(both.at(i)))) << i;
    // Deleting entry 3 moves its twin from 4 to 3, which is why the lines below look at index 3
    // again.
    ASSERT_TRUE(store.deleteImageAtIndex(3));
    ASSERT_EQ(store.getPlistInfo().count(), 4);
    QImage kept;
    EXPECT_TRUE(kept.load(store.getOriginalImagePath(store.getPlistInfo().at(3)), "PNG"));
    EXPECT_TRUE(fnd::files::exists(store.getThumbnailImagePath(store.getPlistInfo().at(3))));
}

TEST_F(FileManagerTest, DamagedListsAndForeignNamesNeverReachAPath) {
    // No store has run yet in this home, so the test makes the folder itself before placing a list
    // in it.
    fnd::files::createDirectories(docs("ImageCropper/Images"));
    // The documents folder is two levels above the picture folder, so "../../victim.txt", joined
    // as it stands, would name exactly this file.
    const QString victim = docs("victim.txt");
    ASSERT_TRUE(fnd::files::writeAtomically(victim, "keep me"));
    struct Case {
        const char *what;
        QByteArray list;
    } cases[] = {
        {"not a list", "\x00\x01garbage"},
        {"an array of text", fnd::Value::array({fnd::Value(QString("x"))}).toPlist()},
        {"names outside the store", fnd::Value::array({fnd::Value{{"originalImageData", QString("../../victim.txt")},
                                                                   {"thumbnailImageData", QString("../../victim.txt")}}})
                                        .toPlist()},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(fnd::files::writeAtomically(docs("ImageCropper/pickerImages.plist"), c.list)) << c.what;
        FileManager store;
        // Entries that are not usable records are left out of the count, so index 0 does not exist
        // for the deletion below either.
        EXPECT_EQ(store.getPlistInfo().count(), 0) << c.what;
        EXPECT_FALSE(store.deleteImageAtIndex(0)) << c.what;
        // The entry is handed over directly, not read from the list, so the path lookup has to
        // refuse the name by itself. An empty string is its refusal.
        EXPECT_TRUE(store.getOriginalImagePath(fnd::Value{{"originalImageData", QString("../../victim.txt")}}).isEmpty());
        // A new picture still goes in, replacing the damaged list.
        ASSERT_TRUE(store.saveImages(storePicture(Qt::magenta))) << c.what;
        // A count of 1 shows that nothing of the damaged list was carried over beside the new
        // picture.
        EXPECT_EQ(store.getPlistInfo().count(), 1) << c.what;
        ASSERT_TRUE(store.deleteImageAtIndex(0));
    }
    // Outstanding file work is finished before the victim is read, so late damage to it would be
    // seen.
    FileManager::waitForWrites();
    EXPECT_EQ(fnd::files::readAll(victim), "keep me");
}

// Five stored pictures are shown as tiles, one is held and dragged, another is closed, and the
// store's list is then compared with the order on screen.
TEST_F(FileManagerTest, TheGridMovesHeldTilesPastTheFixedPlacesAndWritesTheOrder) {
    // The hold is timed by the scheduler, so with the test clock it passes when advance is called
    // and not by real waiting.
    fnd::Scheduler::instance().useTestClock();
    FileManager store;
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
    for (const QColor &c : colours)
        ASSERT_TRUE(store.saveImages(storePicture(c)));
    FileManager::waitForWrites();
    // Kept as the reference: the final list is checked entry by entry against this one.
    const fnd::Value before = store.getPlistInfo();
    struct Selections : MyPivotLauncherViewDelegate {
        void launcherViewItemSelected(MyPivotLauncherItem *item) override { chosen << item->tag(); }
        QList<int> chosen;
    } selections;
    MyPivotLauncherView grid(QRectF(0, 0, 320, 400));
    grid.setDelegate(&selections);
    grid.setStore(&store);
    MyPivotLauncherView::Page page;
    for (int i = 0; i < 5; ++i) {
        auto *item = new MyPivotLauncherItem(QString::number(i), store.getThumbnailImagePath(before.at(i)), QString(), i >= 2);
        item->setTag(MyPivotLauncherItem::kTagBase + i);
        page << item;
    }
    // The second page is empty on purpose. It makes the content 2 x 320 = 640 wide, and its
    // removal is checked when editing ends.
    grid.setPages({page, {}});
    // Three tiles of 106 fit across 320 points, so tile 1 starts at x = 106 and tile 3 begins the
    // second row. The three rows make 318.
    EXPECT_EQ(page[1]->frame().topLeft(), QPointF(106, 0));
    EXPECT_EQ(page[3]->frame().topLeft(), QPointF(0, 106));
    EXPECT_EQ(grid.pagesScrollView()->contentSize(), QSizeF(640, 318));

    // A fixed tile is chosen at once; holding one for a second starts editing.
    grid.itemTouchedDown(page[0]);
    grid.itemTouchedUp(page[0]);
    EXPECT_EQ(selections.chosen, QList<int>{2000});
    grid.itemTouchedDown(page[4]);
    // 0.9 s is short of the one-second hold; the further 0.2 s makes 1.1 and passes it.
    fnd::Scheduler::instance().advance(0.9);
    EXPECT_FALSE(grid.editing());
    fnd::Scheduler::instance().advance(0.2);
    ASSERT_TRUE(grid.editing());
    EXPECT_EQ(grid.draggedItem(), page[4]);
    EXPECT_FALSE(page[2]->closeButton()->isHidden());
    // Paging is locked while a tile is held, so moving the finger moves the tile and not the
    // pages; the release unlocks it.
    EXPECT_FALSE(grid.pagesScrollView()->isScrollEnabled());

    // Reads the order from the grid, not from the local page list, which keeps the original order
    // throughout.
    auto tags = [&grid] {
        QList<int> out;
        for (MyPivotLauncherItem *item : grid.pages().value(0))
            out << item->tag() - MyPivotLauncherItem::kTagBase;
        return out;
    };
    // The point lies in place 0, which is fixed, so the drag changes nothing.
    grid.dragItemTo(QPointF(50, 50));
    EXPECT_EQ(tags(), (QList<int>{0, 1, 2, 3, 4})) << "the first two places never move";
    // x = 262 falls in the third column of the first row, which is place 2, the first one free to
    // change. Tile 4 goes there, and tiles 2 and 3 each move on by one.
    grid.dragItemTo(QPointF(2 * 106 + 50, 50));
    EXPECT_EQ(tags(), (QList<int>{0, 1, 4, 2, 3}));
    grid.itemTouchedUp(page[4]);
    EXPECT_EQ(grid.draggedItem(), nullptr);
    EXPECT_TRUE(grid.pagesScrollView()->isScrollEnabled());

    // A closed tile fades and shrinks to nothing before it goes.
    const QPointer<MyPivotLauncherItem> closed(page[2]);
    closed->closeButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // The tile leaves the order at once, although the object lives on until its fade is over.
    EXPECT_EQ(tags(), (QList<int>{0, 1, 4, 3}));
    ASSERT_TRUE(closed) << "still fading";
    // Alpha and transform already hold their end values while the fade still runs.
    EXPECT_EQ(closed->alpha(), 0.0);
    EXPECT_LT(closed->transform().m11(), 0.05);
    ASSERT_TRUE(sv::test::waitUntil([&] { return !closed; }));
    grid.endEditing();
    EXPECT_EQ(grid.pages().size(), 1) << "the empty page goes";
    const fnd::Value after = store.getPlistInfo();
    ASSERT_EQ(after.count(), 4);
    // Tile 4 was dragged ahead of 3, and closing tile 2 removed its stored entry too, hence four
    // entries and no 2.
    const int expected[] = {0, 1, 4, 3};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(after.at(i), before.at(expected[i])) << i;
    // The scheduler is shared by the whole process, so the clock is put back for later tests.
    fnd::Scheduler::instance().useRealClock();
}

// Upright a page holds 3 x 3 tiles of 106 points; on its side 5 x 2 of 96, and turning the view
// lays the tiles out again.
TEST_F(FileManagerTest, TheGridLaysOutFiveByTwoSmallerTilesInLandscape) {
    MyPivotLauncherView grid(QRectF(0, 0, 320, 400));
    // Eleven tiles are more than a page holds either way: 5 x 2 = 10 on its side, 3 x 3 = 9
    // upright.
    const MyPivotLauncherView::Page page = plainTiles(11);
    grid.setPages({page});
    struct Case {
        QSizeF size;
        int columns, rows;
        double tile;
    };
    // The grid starts upright, so the first case turns it and the second turns it back.
    for (const Case &c : {Case{{480, 300}, 5, 2, 96}, Case{{320, 400}, 3, 3, 106}}) {
        // The pages are not set again; the change of frame alone has to bring about the new
        // layout.
        grid.setFrame(QRectF(QPointF(0, 0), c.size));
        EXPECT_EQ(grid.columnCount(), c.columns);
        EXPECT_EQ(grid.rowCount(), c.rows);
        // These are the second tile of the first row and the first two of the second row. With 5
        // columns, index 6 is at column 1, row 1, so at (96, 96).
        for (int i : {1, c.columns, c.columns + 1})
            EXPECT_EQ(page[i]->frame(), QRectF((i % c.columns) * c.tile, (i / c.columns) * c.tile, c.tile, c.tile)) << c.columns << " " << i;
        EXPECT_EQ(grid.pagesScrollView()->contentSize().height(), c.rows * c.tile);
    }
}

TEST_F(FileManagerTest, EditingWobblesTheMovableTilesAndLiftsTheHeldOne) {
    fnd::Scheduler::instance().useTestClock();
    MyPivotLauncherView grid(QRectF(0, 0, 320, 400));
    const MyPivotLauncherView::Page page = plainTiles(5);
    grid.setPages({page});
    // m11 is the horizontal scale, which is enough to tell the wobble, the lift and rest apart.
    auto scale = [](MyPivotLauncherItem *item) { return item->transform().m11(); };
    auto scales = [&] {
        QList<double> out;
        for (MyPivotLauncherItem *item : page)
            out << scale(item);
        return out;
    };
    grid.itemTouchedDown(page[4]);
    // Just past the hold time. The first swing position is taken as editing starts, before a
    // wobble step has gone by.
    fnd::Scheduler::instance().advance(MyPivotLauncherView::kHoldSeconds + 0.01);
    ASSERT_TRUE(grid.editing());
    // The held tile is lifted; the first two places keep still; neighbours swing in opposite phase.
    EXPECT_EQ(page[4]->alpha(), MyPivotLauncherView::kLiftAlpha);
    // Tiles 2 and 3 trade the 0.9 between them at each step, and the held tile 4 stays at 1.4 in
    // both positions.
    const QList<double> swingA = {1.0, 1.0, 0.9, 1.0, 1.4}, swingB = {1.0, 1.0, 1.0, 0.9, 1.4};
    EXPECT_EQ(scales(), swingA);
    fnd::Scheduler::instance().advance(MyPivotLauncherView::kWobbleStep);
    EXPECT_EQ(scales(), swingB);
    fnd::Scheduler::instance().advance(MyPivotLauncherView::kWobbleStep);
    EXPECT_EQ(scales(), swingA);
    // Released, the tile drops back and swings with the rest.
    grid.itemTouchedUp(page[4]);
    EXPECT_EQ(page[4]->alpha(), 1.0);
    EXPECT_EQ(scale(page[4]), 1.0);
    // The release came in position A, so this step leads to B. Tile 4 now swings in time with tile
    // 2, at 1.0 here and at 0.9 one step later.
    fnd::Scheduler::instance().advance(MyPivotLauncherView::kWobbleStep);
    EXPECT_EQ(scales(), (QList<double>{1.0, 1.0, 1.0, 0.9, 1.0}));
    fnd::Scheduler::instance().advance(MyPivotLauncherView::kWobbleStep);
    EXPECT_EQ(scales(), (QList<double>{1.0, 1.0, 0.9, 1.0, 0.9}));
    // Ending the edit stills every tile for good.
    grid.endEditing();
    // Moving the clock on gives a wobble timer that was left running the chance to disturb the
    // scales.
    fnd::Scheduler::instance().advance(1.0);
    EXPECT_EQ(scales(), (QList<double>{1.0, 1.0, 1.0, 1.0, 1.0}));
    fnd::Scheduler::instance().useRealClock();
}

}  // namespace
