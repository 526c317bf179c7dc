// Opens the plaza tab on a cached board of 60 tiles (and a banner), up to every tile placed and
// the tab drawn, rendering offscreen at 320 x 568 points, scale 2. No server answers (the API host
// is a closed port): what is measured is the cache path the tab shows at once. Reports the time
// to the drawn board and the longest single step of the main loop meanwhile.
#include "BenchSmoke.h"
#include "Dispatch.h"
#include "NavigationController.h"
#include "Paths.h"
#include "PlazaViewController.h"
#include "RadioRequestObj.h"
#include "ScrollBench.h"
#include "Session.h"
#include "SquareCategoryItem.h"
#include "SquareV3.h"
#include "UIAsyncImageView.h"
#include "Window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {

void cacheBoard(int tiles) {
    SquareV3 board;
    auto block = [](int type, int n, const char *kind) {
        SquareCategoryItem b;
        b.type = type;
        b.rrobj = RequestObj::makeShared<RadioRequestObj>();
        b.rrobj->dataType = 8;
        for (int i = 0; i < n; ++i) {
            RadioItem item;
            item.title = QString::fromUtf8("%1 %2").arg(QString::fromLatin1(kind)).arg(i);
            item.url = QStringLiteral("http://127.0.0.1:9/api/content/weibo/recent_topics?i=%1").arg(i);
            item.image = QStringLiteral("http://127.0.0.1:9/static/plaza/%1.jpg").arg(i % 9 + 1);
            item.dataType = 4;
            b.rrobj->items.push_back(item);
        }
        return b;
    };
    board.allItems.push_back(block(1, 1, "banner"));
    board.allItems.push_back(block(2, tiles, "tile"));
    Session::sharedSession()->setCacheObject(PlazaViewController::kCacheSlot, board);
}

void BM_PlazaCachedBoard(benchmark::State &state) {
    QTemporaryDir home;
    fnd::paths::setHome(home.path());
    qputenv("SV_API_HOST", "http://127.0.0.1:9");
    Session::resetSharedSession();
    const int tiles = int(benchsupport::sized(60, 6));
    cacheBoard(tiles);
    double drawnMs = 0, stallMs = 0;
    for (auto _ : state) {
        ui::Window window;
        auto *plaza = new PlazaViewController;
        auto *nav = new ui::NavigationController(plaza);
        QElapsedTimer total;
        total.start();
        window.setRootViewController(nav);
        double longest = 0;
        while (!plaza->hasReadCache() || plaza->frameArray().size() < tiles) {
            QElapsedTimer step;
            step.start();
            fnd::drainMainQueue();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            longest = std::max(longest, step.nsecsElapsed() / 1e6);
            if (total.elapsed() > 10000)
                break;
        }
        ui::View::flushLayouts();
        window.renderImage();
        drawnMs = total.nsecsElapsed() / 1e6;
        stallMs = longest;
        delete nav;
        UIAsyncImageView::cancel();
    }
    state.counters["drawn_ms"] = drawnMs;
    state.counters["longest_step_ms"] = stallMs;
    state.counters["tiles"] = tiles;
}
BENCHMARK(BM_PlazaCachedBoard)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char **argv) { return benchsupport::offscreenMain(argc, argv); }
