// The scrolling lyric view: loading from a file, its display modes (what each redraw draws),
// the count-down, the status texts, the redraw timer on the scheduler, drag-seek, and PNGs of
// every mode for the gallery.
#include "CLyricParser.h"
#include "LyricScrollView.h"
#include "LyricScrollViewDelegate.h"
#include "LyricSplitedLine.h"
#include "LyricTiming.h"
#include "Scheduler.h"
#include "Session.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"
#include "Window.h"

#include <QDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A paragraph of three word-timed lines (10000, 13000, 16000 ms, 2400 ms each), then after a
// long pause a second paragraph at 30000 ms.
const std::string kSong =
    "[ti:测试]\n"
    "[00:10.00]<0,800>我<800,800>爱<1600,800>你\n"
    "[00:13.00]<0,800>唱<800,800>首<1600,800>歌\n"
    "[00:16.00]<0,800>给<800,800>你<1600,800>听\n"
    "[00:30.00]<0,800>第<800,800>二<1600,800>段\n";

struct SeekRecorder : LyricScrollViewDelegate {
    QStringList calls;
    double seconds = -1;
    void onLyricSeekBegin(LyricScrollView *) override { calls << "begin"; }
    void onLyricSeekValueChange(LyricScrollView *) override { calls << "change"; }
    void onLyricSeekEnd(LyricScrollView *) override { calls << "end"; }
    void onLyricSeekCancel(LyricScrollView *) override { calls << "cancel"; }
    void onUIEventSeek(QObject *, double schedule) override {
        calls << "seek";
        seconds = schedule;
    }
};

class LyricScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        sv::test::resetHome();
        Session::resetSharedSession();
        fnd::Scheduler::instance().useTestClock();
        window = std::make_unique<ui::Window>(QRectF(0, 0, 320, 568));
        view = new LyricScrollView(QRectF(0, 184, 320, 200));
        view->initExtraData();
        window->addSubview(view);
    }
    void TearDown() override {
        window.reset();
        Session::resetSharedSession();
    }

    // Loads lyric text through a file URL, the way hosts load a local lyric.
    void load(const std::string &text, bool lrcx, int type, int duration = 60000) {
        view->setType(type);
        view->setDuration(duration);
        const QString path = lyrictest::writeFile(lrcx ? "song.lrcx" : "song.lrc", text);
        view->loadLyric(QUrl::fromLocalFile(path).toString());
        ui::View::flushLayouts();
    }
    // The host's position update, then the redraw timer's next tick.
    void at(int ms) {
        view->setSchedule(ms);
        fnd::Scheduler::instance().advance(LyricScrollView::kRedrawInterval);
    }
    // The sing-mode slots of a 200-point-high view with line height 48.
    static QRectF upper() { return QRectF(0, 60, 320, 48); }
    static QRectF lower() { return QRectF(0, 92, 320, 48); }
    void save(const QString &name) {
        QDir().mkpath(sv::test::artifactDir() + "/lyrics");
        window->saveScreenshot(sv::test::artifactDir() + "/lyrics/" + name + ".png");
    }
    void hostLook() {
        view->setBackgroundColor(QColor(20, 20, 30));
        view->setTextColor(QColor(230, 230, 230));
        view->setTextColorHighlighted(QColor(255, 140, 40));
        view->setTextSize(18);
    }

    std::unique_ptr<ui::Window> window;
    LyricScrollView *view = nullptr;
};

}  // namespace

TEST_F(LyricScrollViewTest, DefaultsAfterInitExtraData) {
    EXPECT_EQ(view->textFont(), "Helvetica");
    EXPECT_EQ(view->textSize(), 16);
    EXPECT_EQ(view->lineHeight(), 48);
    EXPECT_EQ(view->textColor(), QColor(Qt::gray));
    EXPECT_EQ(view->textColorHighlighted(), QColor(Qt::white));
    EXPECT_EQ(view->shadowColor(), QColor(Qt::black));
    EXPECT_FALSE(view->strokeColor().isValid());
    EXPECT_EQ(view->backgroundColor(), QColor(Qt::lightGray));
    EXPECT_EQ(view->lyricStatus(), 0);
    EXPECT_EQ(view->lyricParser(), nullptr);
    EXPECT_EQ(view->currentLyricLine(), -1);
    EXPECT_EQ(view->offset(), 0);
    EXPECT_FALSE(view->active());
    EXPECT_EQ(view->schedule(), 0);
    EXPECT_EQ(view->duration(), 0);
    EXPECT_FALSE(view->seekEnabled());
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(view->type(), 0);
    EXPECT_EQ(view->drawPlan().statusText, "Sonvela");
}

TEST_F(LyricScrollViewTest, LocalFilesLoadOrGiveStatusFour) {
    load(kSong, true, 2);
    EXPECT_EQ(view->lyricStatus(), 1);
    EXPECT_TRUE(view->active());
    EXPECT_TRUE(view->isAnimating());
    ASSERT_NE(view->lyricParser(), nullptr);
    EXPECT_TRUE(view->lyricParser()->singMode);
    EXPECT_EQ(view->lyricParser()->paragraphs.size(), 2u);
    EXPECT_EQ(view->lyricLines().size(), 4u);

    view->loadLyric(QUrl::fromLocalFile(sv::test::tempDir() + "/missing.lrcx").toString());
    EXPECT_EQ(view->lyricStatus(), 4);
    EXPECT_EQ(view->lyricParser(), nullptr);
    EXPECT_FALSE(view->isAnimating());

    load("", true, 0);   // an empty file does not parse
    EXPECT_EQ(view->lyricStatus(), 4);

    // A file that parses to no lines is loaded, and shows the status text.
    load("just some text\n", false, 0);
    EXPECT_EQ(view->lyricStatus(), 1);
    EXPECT_TRUE(view->lyricLines().empty());
    EXPECT_EQ(view->drawPlan().statusText, "Sonvela");
}

TEST_F(LyricScrollViewTest, StatusTexts) {
    const struct {
        int status;
        const char *text;
    } cases[] = {{0, "Sonvela"}, {1, "Sonvela"}, {2, "正在搜索歌词"}, {3, "歌词获取失败"},
                 {4, "Sonvela"}, {5, "点击查看网络歌词"}, {9, "Sonvela"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        view->setLyricStatus(c.status);
        EXPECT_EQ(view->drawPlan().statusText, QString::fromUtf8(c.text));
        EXPECT_TRUE(view->drawPlan().lines.empty());
    }
    view->setType(3);
    view->setLyricStatus(3);
    EXPECT_TRUE(view->drawPlan().statusText.isEmpty());
    // Any status but 1 drops a loaded lyric.
    load(kSong, true, 2);
    view->setLyricStatus(0);
    EXPECT_EQ(view->lyricParser(), nullptr);
    EXPECT_FALSE(view->active());
}

TEST_F(LyricScrollViewTest, SingModeAlternatesSlotsAndNeighbours) {
    load(kSong, true, 2);
    struct Expect {
        int line;
        QRectF base;
        int align;
        bool highlighted;
        std::int64_t position;
    };
    const struct {
        int at;
        std::vector<Expect> lines;
    } cases[] = {
        // Inside the first line: it takes the upper slot, the next line the lower one.
        {11000, {{0, upper(), lyric::AlignLeft, true, 11000}, {1, lower(), lyric::AlignRight, false, -1}}},
        // The first third of the second line: the first stays, fully sung, in the other slot.
        {13500, {{1, lower(), lyric::AlignRight, true, 13500}, {0, upper(), lyric::AlignLeft, true, 12399}}},
        // Later: the next line of the paragraph takes that slot.
        {14000, {{1, lower(), lyric::AlignRight, true, 14000}, {2, upper(), lyric::AlignLeft, false, -1}}},
        // The paragraph's last line has no next line.
        {17000, {{2, upper(), lyric::AlignLeft, true, 17000}}},
        // Between paragraphs nothing shows.
        {20000, {}},
        // The next paragraph starts over in the upper slot, not yet sung during its count-down.
        {28000, {{3, upper(), lyric::AlignLeft, false, 28000}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.at);
        at(c.at);
        const LyricScrollView::DrawPlan plan = view->drawPlan();
        ASSERT_EQ(plan.lines.size(), c.lines.size());
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(plan.lines[i].line, c.lines[i].line);
            EXPECT_EQ(plan.lines[i].base, c.lines[i].base);
            EXPECT_EQ(plan.lines[i].align, c.lines[i].align);
            EXPECT_EQ(plan.lines[i].highlighted, c.lines[i].highlighted);
            EXPECT_EQ(plan.lines[i].position, c.lines[i].position);
            EXPECT_FALSE(plan.lines[i].extend);
            EXPECT_FALSE(plan.lines[i].fade);
        }
    }
    // Before the song's first line the first line shows even outside any paragraph.
    at(1000);
    ASSERT_EQ(view->drawPlan().lines.size(), 2u);
    EXPECT_EQ(view->drawPlan().lines[0].line, 0);

    // Type 3 draws the same lines in the normal colour.
    view->setType(3);
    at(14000);
    for (const auto &item : view->drawPlan().lines) {
        EXPECT_FALSE(item.highlighted);
        EXPECT_EQ(item.position, -1);
    }
}

TEST_F(LyricScrollViewTest, CountDownDotsBeforeAParagraph) {
    hostLook();
    load(kSong, true, 2);
    const struct {
        int before;
        int dots;
    } cases[] = {{5999, 3}, {2500, 3}, {2100, 3}, {2099, 2}, {1500, 2}, {500, 1}, {100, 1}, {50, 0}, {0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before);
        at(30000 - c.before);
        const LyricScrollView::DrawPlan plan = view->drawPlan();
        EXPECT_EQ(plan.guideDots, c.dots);
        if (c.dots > 0) {
            EXPECT_EQ(plan.guideRect, QRectF(0, 0, 320, 48));
        }
    }
    at(30000 - 2500);
    save("type2_countdown_3_dots");
    view->setType(3);
    at(30000 - 2500);
    EXPECT_EQ(view->drawPlan().guideDots, 0);
}

TEST_F(LyricScrollViewTest, ListModeScrollsTheSungLineUp) {
    // 28 characters: two sub-lines at 300 points.
    const std::string lrc = "[00:10.00]这是一句很长很长的歌词它需要两行才能放得下真的很长\n"
                            "[00:14.00]短句\n[00:20.00]后面的一句\n";
    load(lrc, false, 0);
    ASSERT_EQ(view->lyricLines()[0]->subLineCount(), 2);
    at(12000);
    EXPECT_EQ(view->currentLyricLine(), 0);
    EXPECT_EQ(view->offset(), 48);   // half of two line heights
    const LyricScrollView::DrawPlan plan = view->drawPlan();
    ASSERT_FALSE(plan.lines.empty());
    EXPECT_EQ(plan.lines[0].line, 0);
    EXPECT_EQ(plan.lines[0].base, QRectF(0, 76 + 24 - 48, 320, 48));
    EXPECT_TRUE(plan.lines[0].highlighted);
    EXPECT_TRUE(plan.lines[0].fade);
    // The following lines are stacked below by their sub-line counts, until one leaves the view.
    ASSERT_GE(plan.lines.size(), 2u);
    EXPECT_EQ(plan.lines[1].line, 1);
    EXPECT_EQ(plan.lines[1].base.y(), 52 + 96);
    for (const auto &item : plan.lines)
        EXPECT_TRUE(item.base.intersects(view->bounds()));
}

TEST_F(LyricScrollViewTest, ListAndSingleLineModes) {
    hostLook();
    const std::string lrc = "[00:01.00]一闪一闪亮晶晶\n[00:05.00]满天都是小星星\n[00:09.00]挂在天上放光明\n"
                            "[00:13.00]好像许多小眼睛\n[00:17.00]一闪一闪亮晶晶\n[00:21.00]满天都是小星星\n";
    load(lrc, false, 0, 25000);
    at(10000);
    LyricScrollView::DrawPlan plan = view->drawPlan();
    // Lines above the current one grow upward from their slot.
    bool above = false;
    for (const auto &item : plan.lines) {
        if (item.line < view->currentLyricLine()) {
            above = true;
            EXPECT_TRUE(item.extend);
            EXPECT_LT(item.base.y(), 76);
        }
    }
    EXPECT_TRUE(above);
    save("type0_list");

    view->setType(1);
    at(10000);
    plan = view->drawPlan();
    ASSERT_EQ(plan.lines.size(), 1u);
    EXPECT_EQ(plan.lines[0].line, 2);
    EXPECT_EQ(plan.lines[0].base, QRectF(0, 76, 320, 48));
    EXPECT_EQ(plan.lines[0].align, lyric::AlignCenter);
    save("type1_single_line");

    // After the last line is over nothing shows.
    at(26000);
    EXPECT_EQ(view->currentLyricLine(), 6);
    EXPECT_TRUE(view->drawPlan().lines.empty());
}

TEST_F(LyricScrollViewTest, ScheduleRefreshesAtOnceWhenInactiveElseOnTheTimer) {
    load(kSong, true, 2);
    EXPECT_TRUE(view->isAnimating());
    view->setSchedule(14000);
    EXPECT_EQ(view->currentLyricLine(), 0);   // waits for the tick
    EXPECT_EQ(fnd::Scheduler::instance().advance(0.03), 0);
    EXPECT_EQ(view->currentLyricLine(), 0);
    EXPECT_EQ(fnd::Scheduler::instance().advance(0.03), 1);
    EXPECT_EQ(view->currentLyricLine(), 1);
    // The timer keeps running every 0.05 s.
    view->setSchedule(17000);
    EXPECT_EQ(fnd::Scheduler::instance().advance(0.1), 2);
    EXPECT_EQ(view->currentLyricLine(), 2);

    view->setActive(false);
    EXPECT_FALSE(view->isAnimating());
    view->setSchedule(11000);
    EXPECT_EQ(view->currentLyricLine(), 0);
    EXPECT_EQ(fnd::Scheduler::instance().advance(1), 0);

    // reset drops the lyric; cancelLoad switches the view off.
    view->setActive(true);
    view->cancelLoad();
    EXPECT_FALSE(view->active());
    EXPECT_TRUE(view->lyricLines().empty());
    view->reset();
    EXPECT_EQ(view->lyricParser(), nullptr);
    EXPECT_EQ(view->schedule(), 0);
}

TEST_F(LyricScrollViewTest, NarrowViewShowsTheStatusText) {
    view->setFrame(QRectF(0, 184, 79, 200));
    load(kSong, true, 2);
    EXPECT_EQ(view->lyricStatus(), 1);
    EXPECT_TRUE(view->lyricLines().empty());
    EXPECT_EQ(view->drawPlan().statusText, "Sonvela");
    view->setFrame(QRectF(0, 184, 80, 200));
    ui::View::flushLayouts();
    EXPECT_EQ(view->lyricLines().size(), 4u);
}

TEST_F(LyricScrollViewTest, DragSeekReportsWholeSeconds) {
    // The first line lasts 5998 ms over 48 points: dragging it up by 24 points reaches 12999 ms.
    load("[00:10.00]第一行\n[00:15.998]第二行\n[00:30.00]第三行\n", false, 0);
    SeekRecorder recorder;
    view->setDelegate(&recorder);
    view->setSeekEnabled(true);
    at(10000);
    window->touchDown(QPointF(160, 284));
    window->touchMove(QPointF(160, 274));
    EXPECT_TRUE(view->isSeeking());
    view->setSchedule(50000);   // host updates wait while the user seeks
    window->touchMove(QPointF(161, 259));
    EXPECT_EQ(view->schedule(), 12999);
    save("type0_seeking");
    window->touchUp(QPointF(161, 259));
    EXPECT_FALSE(view->isSeeking());
    EXPECT_EQ(recorder.calls, QStringList({"begin", "change", "change", "end", "seek"}));
    EXPECT_EQ(recorder.seconds, 12.0);

    // Dragging down past the top stops at the first line's start.
    recorder.calls.clear();
    window->touchDown(QPointF(160, 284));
    window->touchMove(QPointF(160, 300));
    window->touchMove(QPointF(160, 400));
    window->touchUp(QPointF(160, 400));
    EXPECT_EQ(view->schedule(), 10000);
    EXPECT_EQ(recorder.seconds, 10.0);

    // A cancelled drag goes back to the last position the host sent.
    recorder.calls.clear();
    window->touchDown(QPointF(160, 284));
    window->touchMove(QPointF(160, 250));
    view->setSchedule(20000);
    window->cancelTouch();
    EXPECT_FALSE(view->isSeeking());
    EXPECT_EQ(view->schedule(), 20000);
    EXPECT_EQ(recorder.calls.last(), "cancel");

    // A sideways drag never seeks; neither does any drag with seeking off.
    recorder.calls.clear();
    window->touchDown(QPointF(160, 284));
    window->touchMove(QPointF(180, 285));
    window->touchMove(QPointF(180, 240));
    window->touchUp(QPointF(180, 240));
    view->setSeekEnabled(false);
    window->touchDown(QPointF(160, 284));
    window->touchMove(QPointF(160, 240));
    window->touchUp(QPointF(160, 240));
    EXPECT_TRUE(recorder.calls.isEmpty());
}

TEST_F(LyricScrollViewTest, GalleryOfModesWithChineseLyrics) {
    hostLook();
    load(kSong, true, 2);
    at(11200);
    save("type2_first_line_half_sung");
    at(13300);
    save("type2_second_line_previous_kept");
    at(17900);
    save("type2_last_line_of_paragraph");
    view->setType(3);
    at(14500);
    save("type3_plain");
    view->setType(2);
    view->setLyricStatus(2);
    save("status2_searching");
    view->setLyricStatus(3);
    save("status3_failed");
    view->setLyricShowView(1);
    view->setLyricStatus(5);
    save("status5_tap_hint");
    // The view draws something in every state: the pictures are not empty.
    const QImage image = window->renderImage(2);
    int lit = 0;
    for (int y = 184 * 2; y < 384 * 2; y += 2)
        for (int x = 0; x < 640; x += 2)
            lit += qGray(image.pixel(x, y)) > 150;
    EXPECT_GT(lit, 20);
}
