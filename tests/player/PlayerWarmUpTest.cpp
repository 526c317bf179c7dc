// The work done once after the launch for the player's first open: a tap that comes while the
// pictures are still being read, or before the warm-up at all, draws the page with its real
// pictures (never a placeholder, never a blank kept), and a second warm-up changes nothing.

#include "Button.h"
#include "Image.h"
#include "ImagePreload.h"
#include "ImageView.h"
#include "KPlayer.h"
#include "PlayerScreenEnv.h"
#include "PlayerScreens.h"
#include "PlayerPictures.h"
#include "PlayerViewController.h"
#include "WeiboDetailViewControllerV3.h"
#include "Window.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

namespace {

class PlayerWarmUpTest : public pt::PlayerScreenTest {
protected:
    void SetUp() override {
        pt::PlayerScreenTest::SetUp();
        // Nothing decoded yet, as at the start of the app.
        ui::Image::clearCache();
    }

    void drawFrame() {
        QImage frame(640, 1136, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&frame);
        window->graphicsScene()->render(&painter, QRectF(0, 0, 640, 1136), QRectF(0, 0, 320, 568));
    }

    // The page's pictures that come from the bundle are all real ones, and the frame draws.
    void expectDrawnWithPictures() {
        PlayerViewController *p = page();
        ASSERT_NE(p, nullptr);
        const ui::Image pause = p->screenPauseImage()->image();
        const ui::Image play = p->screenPlayImage()->image();
        const ui::Image next = p->nextButton()->currentImage();
        for (const ui::Image &image : {pause, play, next}) {
            EXPECT_FALSE(image.isNull()) << image.name().toStdString();
            EXPECT_FALSE(image.isPlaceholder()) << image.name().toStdString();
        }
        QImage frame(640, 1136, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        window->graphicsScene()->render(&painter, QRectF(0, 0, 640, 1136), QRectF(0, 0, 320, 568));
        painter.end();
        // The play symbol's own pixels are on the frame, not an empty square.
        const QRectF at = p->screenPlayImage()->convertRectToView(p->screenPlayImage()->bounds(), nullptr);
        const QImage symbol = frame.copy(QRectF(at.topLeft() * 2, at.size() * 2).toRect());
        bool drawn = false;
        for (int y = 0; y < symbol.height() && !drawn; ++y)
            for (int x = 0; x < symbol.width() && !drawn; ++x)
                drawn = qAlpha(symbol.pixel(x, y)) > 0;
        EXPECT_TRUE(drawn);
    }
};

TEST_F(PlayerWarmUpTest, AnOpenRightAfterTheWarmUpTakesEachPictureWhenRead) {
    PlayerScreens::warmUp();
    KPlayer *player = KPlayer::defaultPlayer();
    // No event turn in between: the reads on the worker are still under way.
    makeCurrent(post("1", "11"));
    ASSERT_TRUE(open());
    expectDrawnWithPictures();
    EXPECT_EQ(KPlayer::defaultPlayer(), player);
}

TEST_F(PlayerWarmUpTest, AWarmUpAfterTheFirstOpenKeepsWhatIsShown) {
    makeCurrent(post("1", "11"));
    ASSERT_TRUE(open());
    const ui::Image before = page()->screenPlayImage()->image();
    KPlayer *player = KPlayer::defaultPlayer();
    PlayerScreens::warmUp();
    PlayerScreens::warmUp();
    EXPECT_EQ(page()->screenPlayImage()->image().qimage().cacheKey(), before.qimage().cacheKey());
    EXPECT_EQ(KPlayer::defaultPlayer(), player);
    expectDrawnWithPictures();
}

TEST_F(PlayerWarmUpTest, TheWarmUpReadsEveryPictureTheOpenNamesAndStretchesEachBackgroundToItsView) {
    PlayerScreens::warmUp();
    ui::finishPreloads();
    makeCurrent(post("1001", "501"));
    ASSERT_TRUE(open());
    drawFrame();
    // Every copy made ahead was taken by a draw at its size: the sizes are the views' own.
    EXPECT_EQ(ui::scaledCopiesWaiting(), 0);
    // Every picture of the bundle the open asked for was in the warm-up's list.
    const QStringList listed = PlayerPictures::names();
    for (const QString &name : ui::namedSoFar())
        if (!ui::Image::named(name).isPlaceholder()) {   // not in the bundle: nothing to read
            EXPECT_TRUE(listed.contains(name)) << name.toStdString() << " is named on the open but not read ahead";
        }
}

}  // namespace
