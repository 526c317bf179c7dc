#pragma once
// The room grid's covers, ready to draw. An arrived picture is cropped from its top to the tile's
// aspect and scaled to the tile's pixels once, on a worker thread, and kept by address and size:
// a fling that reuses tiles then only hands each one a finished picture (no crop, scale or
// decode on the main thread, and a one-to-one copy when the frame is drawn).

#include <QSizeF>
#include <QString>

#include <cstdint>
#include <functional>

class QObject;
namespace ui {
class Image;
}

class RoomCoverCache {
public:
    using Ready = std::function<void(const ui::Image &)>;
    using Token = std::uint64_t;   // 0: nothing to cancel

    RoomCoverCache() = delete;
    // The finished cover of `url` for a tile of `points`; a null picture when there is none yet.
    static ui::Image find(const QString &url, const QSizeF &points);
    // Loads `url` (memory, disk, then the network), prepares it off the main thread and hands it
    // to `ready` on the main thread, once, while `owner` lives. A failed load calls nothing (the
    // tile keeps its default). The token cancels the download while it runs.
    static Token load(const QString &url, const QSizeF &points, QObject *owner, Ready ready);
    static void cancel(Token token);
    // A bundle picture (the tiles' default) finished the same way for a tile of `points`, made
    // once a name and size.
    static ui::Image placeholder(const QString &name, const QSizeF &points);
    // The picture a tile of `pixels` shows of `source`: its top (or middle, for a wider picture)
    // at the tile's aspect, at exactly that many pixels.
    static QImage prepared(const QImage &source, const QSize &pixels);
    // Forgets every finished cover (the budget is 16 MB of pixels).
    static void clear();
};
