// Pictures by bundle name through the folders of images/, and snapshots of rounded views.
#include "UiTestSupport.h"
#include "TestSupport.h"

#include "BackgroundQueues.h"
#include "Image.h"
#include "ImagePreload.h"
#include "Paths.h"

#include <QDir>
#include <QPainter>

#include <cstdlib>

#include <gtest/gtest.h>

using namespace ui;

namespace {

// A bundle of its own with pictures of telling sizes; the real bundle comes back afterwards.
struct TempBundle {
    QString saved = fnd::paths::bundle();
    QString root = sv::test::tempDir() + "/bundle";
    TempBundle(const QList<QPair<QString, int>> &files) {
        for (const auto &[rel, px] : files) {
            const QString path = root + "/images/" + rel;
            QDir().mkpath(QFileInfo(path).absolutePath());
            QImage img(px, px, QImage::Format_RGB32);
            img.fill(Qt::red);
            img.save(path);
        }
        fnd::paths::setBundle(root);
        Image::clearCache();
    }
    ~TempBundle() {
        fnd::paths::setBundle(saved);
        Image::clearCache();
    }
};

}  // namespace

TEST(ImageLookup, BareNamesReachSubfoldersAfterTheTopFolder) {
    TempBundle bundle({{"x.png", 10}, {"sub/x@2x.png", 40}, {"sub/only.png", 12}, {"sub/only@2x.png", 24},
                       {"a/dup.png", 14}, {"b/dup@2x.png", 28}, {"photo.jpg", 16}, {"deep/er/leaf@2x.png", 18}});
    struct Case { const char *name; int pixels; double scale; };
    for (const Case &c : {Case{"x", 10, 1}, Case{"x.png", 10, 1}, Case{"sub/x", 40, 2}, Case{"only", 24, 2},
                          Case{"only@2x.png", 24, 2}, Case{"dup", 14, 1}, Case{"b/dup", 28, 2}, Case{"photo", 16, 1},
                          Case{"leaf", 18, 2}}) {
        const Image img = Image::named(c.name);
        EXPECT_FALSE(img.isPlaceholder()) << c.name;
        EXPECT_EQ(img.pixelSize(), QSize(c.pixels, c.pixels)) << c.name;
        EXPECT_EQ(img.scale(), c.scale) << c.name;
    }
    for (const char *missing : {"x.jpg", "nothing", "sub/dup", "sub"})
        EXPECT_TRUE(Image::named(missing).isPlaceholder()) << missing;
}

TEST(ImageLookup, PreloadedPicturesAnswerAsReadOnesAndFollowTheBundle) {
    TempBundle bundle({{"bg@2x.png", 30}, {"small.png", 8}, {"again.png", 6}});
    preloadImages({"bg", "missing", "small", "bg", ""});
    struct Case { const char *name; int pixels; double scale; };
    for (const Case &c : {Case{"bg", 30, 2}, Case{"small", 8, 1}}) {
        const Image img = Image::named(c.name);
        EXPECT_FALSE(img.isPlaceholder()) << c.name;
        EXPECT_EQ(img.pixelSize(), QSize(c.pixels, c.pixels)) << c.name;
        EXPECT_EQ(img.scale(), c.scale) << c.name;
        EXPECT_EQ(img.name(), QString(c.name));
        EXPECT_EQ(img.qimage(), Image::named(c.name).qimage()) << "read once, then cached";
    }
    EXPECT_TRUE(Image::named("missing").isPlaceholder());

    // A picture preloaded from one bundle is not taken once the bundle has moved elsewhere.
    preloadImages({"again"});
    const QString moved = sv::test::tempDir() + "/moved";
    QDir().mkpath(moved + "/images");
    QImage other(20, 20, QImage::Format_RGB32);
    other.fill(Qt::blue);
    ASSERT_TRUE(other.save(moved + "/images/again.png"));
    fnd::paths::setBundle(moved);
    const Image again = Image::named("again");
    EXPECT_EQ(again.pixelSize(), QSize(20, 20));
    EXPECT_EQ(again.qimage().pixelColor(5, 5), QColor(Qt::blue));
}

// At the program's end the preload queue drops what it was given: a picture asked for then is
// read from its file, never taken from a preload that gave nothing.
TEST(ImageLookup, APreloadThatTheProgramsEndDroppedIsReadFromItsFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TempBundle bundle({{"late.png", 9}});
            fnd::stopBackgroundQueues();
            preloadImages({"late"});
            const Image img = Image::named("late");
            std::_Exit(!img.isPlaceholder() && img.pixelSize() == QSize(9, 9) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {

// A picture with a different colour in each quarter, so a stretched copy shows how it was made.
void saveQuarters(const QString &path, QSize size) {
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    const int w = size.width() / 2, h = size.height() / 2;
    p.fillRect(0, 0, w, h, QColor(255, 0, 0, 128));
    p.fillRect(w, 0, w, h, Qt::green);
    p.fillRect(0, h, w, h, Qt::blue);
    p.fillRect(w, h, w, h, Qt::yellow);
    p.end();
    ASSERT_TRUE(img.save(path));
}

// `image` drawn stretched over a whole frame of `px` pixels, as a view fills its bounds.
QImage drawnAt(const Image &image, QSize px) {
    QImage frame(px, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::white);
    QPainter p(&frame);
    image.draw(&p, QRectF(QPointF(0, 0), QSizeF(px)));
    return frame;
}

}  // namespace

TEST(ImageLookup, CopiesStretchedAheadAreTakenByTheFirstDrawAtTheirSize) {
    TempBundle bundle({});
    QDir().mkpath(bundle.root + "/images");
    saveQuarters(bundle.root + "/images/bg@2x.png", QSize(64, 96));
    const QImage expected = drawnAt(Image::fromFile(bundle.root + "/images/bg@2x.png"), QSize(40, 70));

    // Asked for before the picture is read: handed over as the name is first answered.
    preloadScaled("bg", {QSize(40, 70), QSize(40, 70), QSize()});
    finishPreloads();
    EXPECT_EQ(scaledCopiesWaiting(), 0);
    const Image bg = Image::named("bg");
    EXPECT_EQ(scaledCopiesWaiting(), 1);
    drawnAt(bg, QSize(30, 30));   // another size makes its own copy
    EXPECT_EQ(scaledCopiesWaiting(), 1);
    EXPECT_EQ(drawnAt(bg, QSize(40, 70)), expected);
    EXPECT_EQ(scaledCopiesWaiting(), 0);

    // Asked for once the picture is read, under another name of the same file: the same pixels.
    const Image same = Image::named("bg.png");
    EXPECT_EQ(same.qimage().cacheKey(), bg.qimage().cacheKey());
    preloadScaled("bg.png", {QSize(50, 20)});
    EXPECT_EQ(scaledCopiesWaiting(), 1);
    finishPreloads();
    EXPECT_EQ(drawnAt(same, QSize(50, 20)), drawnAt(Image::fromFile(bundle.root + "/images/bg@2x.png"), QSize(50, 20)));
    EXPECT_EQ(scaledCopiesWaiting(), 0);

    // Drawn at once, whether the worker is done or not: the same pixels, nothing left waiting.
    Image::clearCache();
    preloadScaled("bg", {QSize(40, 70)});
    EXPECT_EQ(drawnAt(Image::named("bg"), QSize(40, 70)), expected);
    EXPECT_EQ(scaledCopiesWaiting(), 0);
    finishPreloads();

    // Nothing is asked for a name the bundle lacks.
    preloadScaled("missing", {QSize(10, 10)});
    EXPECT_EQ(scaledCopiesWaiting(), 0);
}

TEST(ImageLookup, TheRealWidgetPicturesAnswerByTheirBareNames) {
    Image::clearCache();
    const Image panel = Image::named("panel");
    EXPECT_FALSE(panel.isPlaceholder());
    EXPECT_EQ(panel.scale(), 2.0);
    EXPECT_EQ(panel.qimage(), Image::named("widgets/panel").qimage());
    // A name in both folders: the top folder's picture, the widget one by its path.
    const QImage top = Image::fromFile(fnd::paths::bundle() + "/images/avatar_default@2x.png").qimage();
    EXPECT_EQ(Image::named("avatar_default").qimage(), top);
    EXPECT_NE(Image::named("widgets/avatar_default").qimage(), top);
}

TEST(Snapshot, RoundedViewsThatClipKeepTheirOwnDrawingInsideTheCorners) {
    // Draws over its whole rectangle, as an image view does.
    struct Filled : View {
        using View::View;
        void drawRect(QPainter *p, const QRectF &r) override { p->fillRect(r, Qt::blue); }
    };
    for (bool clips : {true, false}) {
        SCOPED_TRACE(clips ? "clips" : "does not clip");
        auto *v = new Filled(QRectF(0, 0, 40, 40));
        v->layer()->setCornerRadius(12);
        v->setClipsToBounds(clips);
        auto *child = new View(QRectF(-10, 20, 60, 30));
        child->setBackgroundColor(Qt::green);
        v->addSubview(child);
        const QImage img = v->snapshot(1).qimage();
        delete v;
        EXPECT_EQ(qAlpha(img.pixel(0, 0)), clips ? 0 : 255);                 // own drawing
        EXPECT_EQ(qBlue(img.pixel(20, 5)), 255);
        EXPECT_EQ(qAlpha(img.pixel(0, 39)), clips ? 0 : 255);                // the child
        EXPECT_EQ(img.pixel(20, 30), qRgb(0, 255, 0));
    }
}
