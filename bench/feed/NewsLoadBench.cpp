// Loads the message centre of a signed-in user whose six lists (20 posts each) are in the session
// cache, up to the friends' posts drawn, rendering offscreen at 320 x 568 points, scale 2. No
// server answers (the API host is a closed port), so what is measured is the cache path. Reports
// the load time and the longest single step of the main loop while loading (a stall).
#include "ApiTestSupport.h"
#include "Dispatch.h"
#include "KWeiboTableViewV2.h"
#include "NavigationController.h"
#include "NewsViewController.h"
#include "Paths.h"
#include "ScrollBench.h"
#include "Session.h"
#include "WeiBo.h"
#include "WeiBoList.h"
#include "Window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

void cacheLists() {
    const int cacheSlots[] = {14, 15, 18, 16, 17};
    for (int s = 0; s < 5; ++s) {
        std::vector<std::shared_ptr<WeiBo>> rows;
        for (int i = 0; i < 20; ++i) {
            auto w = RequestObj::makeShared<WeiBo>();
            w->setTid(QString::number(1000 * (s + 1) + i));
            w->setUid(QString::number(i));
            w->setNickname(QString::fromUtf8("好友%1").arg(i));
            w->setReal_content(QString::fromUtf8("一起来听这首歌，录了好几遍才满意").repeated(1 + i % 3));
            w->setAddtime(QString::number(1369060200 + i));
            if (i % 2 == 0) {
                w->setFcid(QString::number(i));
                w->setSong_name(QString::fromUtf8("月亮代表我的心"));
                w->setCover_url(QString(""));
            }
            rows.push_back(w);
        }
        WeiBoList list;
        list.fillWithArray(rows);
        Session::sharedSession()->setCacheObject(cacheSlots[s], list);
    }
}

void BM_NewsLoadFromCache(benchmark::State &state) {
    QTemporaryDir home;
    fnd::paths::setHome(home.path());
    qputenv("SV_API_HOST", "http://127.0.0.1:9");
    Session::resetSharedSession();
    sv::test::loginAs(QStringLiteral("42"));
    cacheLists();
    double loadMs = 0, stallMs = 0;
    for (auto _ : state) {
        ui::Window window;
        auto *news = new NewsViewController;
        auto *nav = new ui::NavigationController(news);
        QElapsedTimer total;
        total.start();
        window.setRootViewController(nav);
        double longest = 0;
        while (!news->cacheShown() || news->friendsTable()->sourceData().empty()) {
            QElapsedTimer step;
            step.start();
            fnd::drainMainQueue();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            longest = std::max(longest, step.nsecsElapsed() / 1e6);
            if (total.elapsed() > 10000)
                break;
        }
        ui::View::flushLayouts();
        window.renderImage();   // the friends' posts drawn
        loadMs = total.nsecsElapsed() / 1e6;
        stallMs = longest;
        delete nav;
    }
    state.counters["load_ms"] = loadMs;
    state.counters["longest_step_ms"] = stallMs;
}
BENCHMARK(BM_NewsLoadFromCache)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char **argv) { return benchsupport::offscreenMain(argc, argv); }
