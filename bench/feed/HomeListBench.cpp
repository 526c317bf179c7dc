// The home tab's lists, rendered offscreen at 320 x 568 points, scale 2:
// - BM_ScrollHotRooms: the banner row and 1,000 rooms (one large, then two a row) scrolled
//   through their whole length, covers and badges from the memory cache;
// - BM_ScrollFriendTopics: 1,000 rich post rows with texts of one to many lines;
// - BM_HomeFirstFrame: a new home screen with 100 cached rooms, from creation to the first frame
//   that shows them, and the longest main-thread step on the way.
// Compare the frame times with bench_ui_table (a plain 1,000-row table) run alongside.
#include "FlexTableView.h"
#include "HomeViewControllerV4.h"
#include "Image.h"
#include "ImageCache.h"
#include "NavigationController.h"
#include "Room.h"
#include "RoomList.h"
#include "ScrollBench.h"
#include "Session.h"
#include "SocketUser.h"
#include "SquareV3.h"
#include "WeiBo.h"
#include "Window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Both the key cachePicture() stores its image under and the address the rooms and posts carry, so
// the two must stay the same string. It points at loopback port 1, so a list has to find the cover
// in the memory cache.
const QString kCover = QStringLiteral("http://127.0.0.1:1/bench/cover.jpg");

// Call this before a list is filled or drawn. Every cover and face then resolves to this one 320 x
// 200 pixel image, and picture loading stays out of the frame times.
void cachePicture() {
    QImage img(320, 200, QImage::Format_RGB32);
    img.fill(QColor(150, 120, 170));
    ImageCache::sharedImageCache().storeImage(ui::Image(img, 2.0), QByteArray(), kCover, false);
}

// The remainders vary the rooms in a repeatable way: every third is a "show", every fourth allows
// video and every fifth has an owner with a badge text. Room 0 has all three, and the next such
// room is 60. The user count wraps below 300, so room 43 gets 301 % 300 = 1.
std::vector<std::shared_ptr<Room>> rooms(int count) {
    std::vector<std::shared_ptr<Room>> out;
    for (int i = 0; i < count; ++i) {
        auto r = RequestObj::makeShared<Room>();
        r->rid = QString::number(1000 + i);
        r->name = QString::fromUtf8("房间 %1 · 晚风歌房").arg(i);
        r->imgpathNormal = kCover;
        r->userCount = i * 7 % 300;
        r->roomtype = i % 3 ? QStringLiteral("user") : QStringLiteral("show");
        r->allowVideo = i % 4 == 0;
        r->ownerUser = std::make_shared<SocketUser>();
        r->ownerUser->auth = i % 5 ? QString() : QStringLiteral("认证");
        out.push_back(r);
    }
    return out;
}

void BM_ScrollHotRooms(benchmark::State &state) {
    cachePicture();
    ui::Window window;
    auto *table = new FlexTableView(window.bounds());
    table->setKlayout({"1", "1", "2"});
    window.addSubview(table);
    FlexRow items = FlexCellData::dataWithArray(rooms(1000), QStringLiteral("Room"));
    // The banner must come first because the layout's first entry is its row. The second entry
    // takes the large room, and the other 999 rooms go in pairs, which leaves one alone in the
    // last row.
    items.prepend(FlexCellData::make(RequestObj::makeShared<SquareV3>(), QStringLiteral("SquareV3"), 0));
    table->setItems(items);
    table->reloadData();
    std::vector<double> times;
    // Each pass overwrites the times, so the reported frames are those of the last pass, over a
    // table already scrolled before.
    for (auto _ : state)
        times = benchsupport::scrollFrames(window, table, 12);
    benchsupport::reportFrames(state, times);
    state.counters["cells_made"] = table->cellsCreated();
}
BENCHMARK(BM_ScrollHotRooms)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScrollFriendTopics(benchmark::State &state) {
    cachePicture();
    const QString texts[] = {QString::fromUtf8("好听！"), QString::fromUtf8("这首歌唱得真有味道，副歌部分尤其好，期待下一首"),
                             QString::fromUtf8("第一次听就单曲循环了一下午，高音稳，转音也很自然，录音的环境也很安静").repeated(4)};
    std::vector<std::shared_ptr<WeiBo>> posts;
    for (int i = 0; i < 1000; ++i) {
        auto w = RequestObj::makeShared<WeiBo>();
        w->setTid(QString::number(9000 + i));
        // 50 authors share the 1,000 posts, 20 each, while the post ids are all distinct.
        w->setUid(QString::number(i % 50));
        w->setNickname(QString::fromUtf8("歌友%1").arg(i));
        w->setReal_content(texts[i % 3]);
        w->setFace(kCover);
        w->setFcid(QString::number(i));
        w->setSong_name(QString::fromUtf8("月亮代表我的心"));
        w->setCover_url(kCover);
        w->setAddtime(QString::number(1369060200 + i));
        posts.push_back(w);
    }
    ui::Window window;
    auto *table = new FlexTableView(window.bounds());
    window.addSubview(table);
    table->setItems(FlexCellData::dataWithArray(posts, QStringLiteral("WeiboRich")));
    QElapsedTimer reload;
    // Started after setItems() and read before the first scroll, so it covers reloadData() alone,
    // on a table that has not been loaded before.
    reload.start();
    table->reloadData();
    const double reloadMs = reload.nsecsElapsed() / 1e6;
    std::vector<double> times;
    for (auto _ : state)
        times = benchsupport::scrollFrames(window, table, 12);
    benchsupport::reportFrames(state, times);
    state.counters["first_reload_ms"] = reloadMs;
    state.counters["cells_made"] = table->cellsCreated();
}
BENCHMARK(BM_ScrollFriendTopics)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HomeFirstFrame(benchmark::State &state) {
    cachePicture();
    RoomList cached;
    cached.roomList = rooms(100);
    Session::sharedSession()->setCacheObject(28, cached);
    cached.endRequests();
    double firstFrameMs = 0, longestStepMs = 0;
    for (auto _ : state) {
        // This state belongs to the class and outlives a deleted screen, so it is reset before
        // each new one to let every iteration start alike.
        HomeViewControllerV4::resetLaunchShownForTests();
        ui::Window window;
        QElapsedTimer clock;
        clock.start();
        auto *home = new HomeViewControllerV4;
        auto *nav = new ui::NavigationController(home);
        window.setRootViewController(nav);
        window.makeKeyAndVisible();
        double longest = 0;
        // 101 items are the 100 cached rooms plus the banner. After 10 seconds the wait gives up
        // and the frame is still drawn and timed, so a first_frame_ms above 10,000 means the wait
        // ran out.
        while (home->hotRoomTV()->items().size() < 101 && clock.elapsed() < 10000) {
            QElapsedTimer step;
            step.start();
            // The 5 ms limit is only checked between events. A handler that takes 40 ms runs to
            // its end and shows up as a step of at least 40 ms.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            longest = std::max(longest, step.nsecsElapsed() / 1e6);
        }
        // Layout and drawing count together as one more step, since they block the main thread
        // just as a long handler does.
        QElapsedTimer render;
        render.start();
        window.layoutIfNeeded();
        (void)window.renderImage(2.0);
        longest = std::max(longest, render.nsecsElapsed() / 1e6);
        firstFrameMs = clock.nsecsElapsed() / 1e6;
        longestStepMs = longest;
        // The window outlives the controller here, so it lets go of it before the delete.
        window.setRootViewController(nullptr);
        delete nav;
    }
    state.counters["first_frame_ms"] = firstFrameMs;
    state.counters["longest_step_ms"] = longestStepMs;
}
BENCHMARK(BM_HomeFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char **argv) { return benchsupport::offscreenMain(argc, argv); }
