// The picked-picture store behind the arranging grid: names made only from digests, the list in
// order, the temporary area committed, deletion of an entry and its files, and lists that are
// damaged or name files outside the store.

#include "FileManager.h"
#include "Crypto.h"
#include "Files.h"
#include "Image.h"
#include "Paths.h"
#include "TestSupport.h"
#include "Value.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

ui::Image storePicture(const QColor &colour) {
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(colour);
    return ui::Image(image);
}

QString docs(const QString &rel) { return fnd::paths::documents() + QLatin1Char('/') + rel; }

class FileManagerTest : public ::testing::Test {
protected:
    void SetUp() override { sv::test::resetHome(); }
};

TEST_F(FileManagerTest, PicturesAreNamedByTheirBytesOrKeyAndListedInOrder) {
    FileManager store;
    ASSERT_TRUE(store.saveImages(storePicture(Qt::red)));
    ASSERT_TRUE(store.saveImages(storePicture(Qt::blue)));
    ASSERT_TRUE(store.saveImages(storePicture(Qt::green), QStringLiteral("/picked/one.jpg")));
    EXPECT_FALSE(store.saveImages(ui::Image())) << "nothing to store";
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
        EXPECT_EQ(thumb.size(), QSize(64, 64));
    }
    EXPECT_EQ(store.getPlistInfoFilter().count(), 1) << "the first two places are fixed";

    // The grid's new order is written back; deleting an entry takes its two files.
    ASSERT_TRUE(store.writeMainList({2, 0, 1, 7}));
    const fnd::Value reordered = store.getPlistInfo();
    ASSERT_EQ(reordered.count(), 3);
    EXPECT_EQ(reordered.at(0), list.at(2));
    const QString gone = store.getOriginalImagePath(reordered.at(1));
    const QString goneThumb = store.getThumbnailImagePath(reordered.at(1));
    ASSERT_TRUE(store.deleteImageAtIndex(1));
    EXPECT_FALSE(fnd::files::exists(gone));
    EXPECT_FALSE(fnd::files::exists(goneThumb));
    EXPECT_EQ(store.getPlistInfo().count(), 2);
    EXPECT_FALSE(store.deleteImageAtIndex(5));
}

TEST_F(FileManagerTest, TheTemporaryAreaCommitsIntoTheMainOne) {
    FileManager store;
    ASSERT_TRUE(store.saveImages(storePicture(Qt::red)));
    ASSERT_TRUE(store.saveTmpImages(storePicture(Qt::yellow)));
    ASSERT_TRUE(store.saveTmpImages(storePicture(Qt::cyan)));
    EXPECT_EQ(store.getPlistInfoAndTmpFilter().count(), 2) << "no main entry past the fixed two, then both temporary ones";
    ASSERT_TRUE(store.moveTmpImages());
    EXPECT_FALSE(fnd::files::exists(docs("ImageCropper/pickerImagesTmp.plist")));
    const fnd::Value main = store.getPlistInfo();
    ASSERT_EQ(main.count(), 3);
    for (int i = 1; i < 3; ++i) {
        EXPECT_TRUE(fnd::files::exists(store.getOriginalImagePath(main.at(i))));
        EXPECT_TRUE(fnd::files::exists(store.getThumbnailImagePath(main.at(i))));
    }
    FileManager tmp(true);
    EXPECT_EQ(tmp.getPlistInfo().count(), 0);
    EXPECT_EQ(tmp.getImagesDirectoyAbsolute(), "ImageCropper/ImagesTmp");
}

TEST_F(FileManagerTest, DamagedListsAndForeignNamesNeverReachAPath) {
    fnd::files::createDirectories(docs("ImageCropper/Images"));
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
        EXPECT_EQ(store.getPlistInfo().count(), 0) << c.what;
        EXPECT_FALSE(store.deleteImageAtIndex(0)) << c.what;
        EXPECT_TRUE(store.getOriginalImagePath(fnd::Value{{"originalImageData", QString("../../victim.txt")}}).isEmpty());
        // A new picture still goes in, replacing the damaged list.
        ASSERT_TRUE(store.saveImages(storePicture(Qt::magenta))) << c.what;
        EXPECT_EQ(store.getPlistInfo().count(), 1) << c.what;
        ASSERT_TRUE(store.deleteImageAtIndex(0));
    }
    FileManager::waitForWrites();
    EXPECT_EQ(fnd::files::readAll(victim), "keep me");
}

}  // namespace
