// The restriction form's frame: opened by name it builds no rows; a picture picked from the
// library or the camera lands in its image row as a capped JPEG, an unusable file keeps the
// picture there was.

#include "AdminFormSupport.h"
#include "Dispatch.h"
#include "ImagePicker.h"
#include "NavigationController.h"
#include "NavigationWindow.h"
#include "ScreenFactory.h"
#include "TFImageItem.h"
#include "TFTableViewManager.h"
#include "TestSupport.h"
#include "VideoSubmitViewController.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

using namespace admintest;

class VideoSubmitFormTest : public FormTest {
protected:
    VideoSubmitFormTest() : FormTest({}) {}
};

TEST_F(VideoSubmitFormTest, PicturesReachTheImageRow) {
    auto *screen = qobject_cast<VideoSubmitViewController *>(ScreenFactory::create(QStringLiteral("VideoSubmitViewController")));
    ASSERT_NE(screen, nullptr);
    nav_.nav->pushViewController(screen, false);
    fnd::drainMainQueue();
    ASSERT_NE(screen->manager(), nullptr);
    EXPECT_EQ(screen->manager()->sectionCount(), 0);

    // A holder's image row.
    screen->imageItem = TFImageItem::itemWithTitle(QStringLiteral("封面"), QString());
    screen->manager()->addSection({screen->imageItem});

    QTemporaryDir files;
    const QString empty = files.filePath("empty.jpg"), wide = files.filePath("wide.jpg"), small = files.filePath("small.jpg");
    QFile(empty).open(QIODevice::WriteOnly);
    for (const auto &[path, w, h] : {std::tuple{wide, 3000, 1500}, std::tuple{small, 200, 100}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(jpegOf(w, h));
    }
    QString next;
    ImagePicker::setChooser([&](ImagePicker *, std::function<void(const QString &)> done) { done(next); });
    ImagePicker::setCameraAvailable(1);
    struct Case {
        int source;
        QString path;
        QSize size;   // empty: the picture there was stays
    } cases[] = {// the picker's edited picture: the centre square, capped
                 {0, wide, QSize(1024, 1024)}, {1, empty, QSize()}, {1, small, QSize(100, 100)}, {0, empty, QSize()}};
    QSize shown;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        next = c.path;
        pickFromSheet(screen, c.source);
        if (c.size.isValid())
            shown = c.size;
        EXPECT_EQ(QImage::fromData(screen->imageItem->imageData()).size(), shown);
    }
    ImagePicker::resetForTests();
}

// Without a chooser the camera takes one still of the camera SV_CAMERA names (the pattern here).
TEST_F(VideoSubmitFormTest, CameraStillWithoutAChooser) {
    qputenv("SV_CAMERA", "synthetic");
    ImagePicker::resetForTests();
    auto *screen = qobject_cast<VideoSubmitViewController *>(ScreenFactory::create(QStringLiteral("VideoSubmitViewController")));
    ASSERT_NE(screen, nullptr);
    nav_.nav->pushViewController(screen, false);
    fnd::drainMainQueue();
    screen->imageItem = TFImageItem::itemWithTitle(QStringLiteral("封面"), QString());
    screen->manager()->addSection({screen->imageItem});
    pickFromSheet(screen, 1);
    ASSERT_TRUE(sv::test::waitUntil([&] { fnd::drainMainQueue(); return !screen->imageItem->imageData().isEmpty(); }, 10));
    EXPECT_EQ(QImage::fromData(screen->imageItem->imageData()).size(), QSize(480, 480)) << "the centre square of the 640 x 480 still";
    qunsetenv("SV_CAMERA");
}

}  // namespace
