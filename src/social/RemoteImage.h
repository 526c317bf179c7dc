#pragma once
// RemoteImage: the one download a view shows at a time. Loading a new address cancels the
// view's earlier download; a picture already in the image cache's memory is answered at once;
// otherwise the picture arrives later (on the main thread), unless the owner is gone or another
// load replaced it.

#include "Image.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class RemoteImage {
public:
    explicit RemoteImage(QObject *owner) : owner_(owner) {}
    ~RemoteImage();
    RemoteImage(const RemoteImage &) = delete;
    RemoteImage &operator=(const RemoteImage &) = delete;

    // `shown` gets the picture (at once when cached); `failed` runs when the download fails.
    void load(const QString &url, std::function<void(const ui::Image &)> shown, std::function<void()> failed = {});
    // The same, for a view that shows the placeholder (when given) until the picture arrives.
    void show(const QString &url, const ui::Image &placeholder, const std::function<void(const ui::Image &)> &setImage);
    void cancel();
    QString url() const { return url_; }
    // Off: pictures come from the network only and are not kept in the image cache (full-size
    // photos would fill the cache's memory: their pages hold them while they show).
    void setUsesCache(bool on) { usesCache_ = on; }

private:
    QPointer<QObject> owner_;
    QString url_;
    quint64 token_ = 0;
    quint64 generation_ = 0;
    bool usesCache_ = true;
};
