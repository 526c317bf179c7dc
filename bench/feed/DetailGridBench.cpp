// Flicks the detail grid of 3,000 post tiles (three a row) whose pictures come from a server on
// loopback, rendering every frame offscreen at 320 x 568 points, scale 2. While the list coasts
// after the flick no tile may ask for its picture; once it comes to rest only the tiles in view
// ask. Reported: the picture requests started while coasting (goal 0), those started at rest,
// the tiles in view, and the median and 95th percentile frame time of the coast (compare with
// bench_widgets_thumbnails' network case).
#include "BenchPictures.h"
#include "BenchSmoke.h"
#include "BigImageCell.h"
#include "BigImageView.h"
#include "DevServer.h"
#include "Paths.h"
#include "ScrollBench.h"
#include "UIAsyncImageView.h"
#include "WeiBo.h"
#include "Window.h"
#include "kMainGrideDetailTableView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <memory>

namespace {

const int kTiles = int(benchsupport::sized(3000, 60));
constexpr int kDistinctPictures = 60;

// A grid whose coasting the benchmark sets, as a finger's flick would.
class CoastingGrid : public kMainGrideDetailTableView {
public:
    using kMainGrideDetailTableView::kMainGrideDetailTableView;
    bool coasting = false;
    bool isMovingAfterFlick() const override { return coasting; }
};

QByteArray picture(int i) { return benchsupport::numberedJpeg(i, 200, 150, 210, 48); }

int pictureRequests(const sv::dev::DevServer &server) {
    int n = 0;
    for (const auto &r : server.requests())
        n += r.path.startsWith(QLatin1String("/grid/"));
    return n;
}

void BM_FlickDetailGrid(benchmark::State &state) {
    QTemporaryDir home;
    fnd::paths::setHome(home.path());
    sv::dev::DevServer server;
    server.start(0);
    QByteArray bytes[kDistinctPictures];
    for (int i = 0; i < kDistinctPictures; ++i)
        bytes[i] = picture(i);
    GridItems posts;
    for (int i = 0; i < kTiles; ++i) {
        // Every tile its own address, so nothing is shared from the picture cache.
        server.setRaw(QStringLiteral("/grid/%1.jpg").arg(i), 200, bytes[i % kDistinctPictures], "image/jpeg");
        auto w = RequestObj::makeShared<WeiBo>();
        w->setTid(QString::number(100 + i));
        w->setSong_name(QStringLiteral("歌%1").arg(i));
        w->setNickname(QStringLiteral("人%1").arg(i));
        w->setFace(server.baseUrl() + QStringLiteral("/grid/%1.jpg").arg(i));
        posts.push_back(w);
    }

    double coastRequests = 0, restRequests = 0, visibleTiles = 0;
    std::vector<double> times;
    for (auto _ : state) {
        ui::Window window;
        auto *grid = new CoastingGrid(window.bounds());
        grid->setType(0);
        grid->topWeiboes = posts;
        grid->arrCellInfoOthers = posts;
        window.addSubview(grid);
        grid->coasting = true;
        grid->reloadData();
        server.clearRequests();
        times = benchsupport::scrollFrames(window, grid, 40);   // a fast coast: 40 points a frame
        QCoreApplication::processEvents();
        coastRequests = pictureRequests(server);

        // At rest: the tiles in view ask, and the benchmark waits until they all show.
        grid->coasting = false;
        grid->scrollViewDidEndDecelerating(grid);
        auto tilesInView = [&] {
            int shown = 0, all = 0;
            for (ui::TableViewCell *cell : grid->visibleCells())
                if (auto *row = qobject_cast<BigImageCell *>(cell))
                    for (int tag = 1; tag <= 3; ++tag)
                        if (BigImageView *tile = row->tile(tag); tile && !tile->isHidden() && tile->faceView->customObject) {
                            ++all;
                            shown += tile->faceView->hasImage();
                        }
            return std::pair(shown, all);
        };
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 20000) {
            const auto [shown, all] = tilesInView();
            if (all > 0 && shown == all)
                break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        restRequests = pictureRequests(server) - coastRequests;
        visibleTiles = tilesInView().second;
        delete grid;
        UIAsyncImageView::cancel();
    }
    benchsupport::reportFrames(state, times);
    state.counters["requests_coasting"] = coastRequests;
    state.counters["requests_at_rest"] = restRequests;
    state.counters["tiles_in_view"] = visibleTiles;
    state.counters["tiles"] = kTiles;
}
BENCHMARK(BM_FlickDetailGrid)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char **argv) { return benchsupport::offscreenMain(argc, argv); }
