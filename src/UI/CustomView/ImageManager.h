#pragma once
// ImageManager: fetches pictures by URL for the image views. A request asks the shared cache
// (memory, then disk) and downloads over HTTP when the picture is missing; a downloaded picture
// is stored in memory and on disk under the URL text before the success block runs.
//
// A server too busy to send the picture now (503) is asked again when its Retry-After says (at
// most 10 s, 1 s when it says nothing), up to four times, before the request fails.
// Bad answers never become pictures: a status other than 2xx, bytes that do not decode, a body
// larger than maxBytes() (announced or received) or a time-out end in the failure block with an
// ImageError. Each request belongs to a delegate (weak): cancelAll(delegate) drops its requests,
// and the requests of a delegate that is destroyed are dropped too; a dropped request calls
// neither block. Main thread only.

#include "Image.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

struct ImageError {
    enum Code { None = 0, BadURL = 1, Network = 2, HttpStatus = 3, TooLarge = 4, NotAnImage = 5, TimedOut = 6 };
    int code = None;
    int httpStatus = 0;
    QString message;
};

class ImageManager : public QObject {
    Q_OBJECT
public:
    using Token = std::uint64_t;   // 0 is never a request
    using Success = std::function<void(const ui::Image &)>;
    using Failure = std::function<void(const ImageError &)>;

    static ImageManager *sharedManager();

    // Cache first, then the network. A memory hit answers before this returns (and returns 0).
    Token downloadWithURL(const QString &url, QObject *delegate, Success success, Failure failure);
    // The network only (the cache is not asked, the result is not stored).
    Token downloadOnly(const QString &url, QObject *delegate, Success success, Failure failure);
    void cancel(Token token);
    void cancelAll(QObject *delegate);
    int runningCount() const;

    // Largest body accepted (20 MB by default) and the time-out of one download (30 s).
    void setMaxBytes(qint64 bytes);
    qint64 maxBytes() const;
    void setTimeout(double seconds);

    ~ImageManager() override;

private:
    ImageManager();
    struct Impl;
    std::unique_ptr<Impl> d;
    Token start(const QString &url, QObject *delegate, Success success, Failure failure, bool useCache);
    void fetch(Token token);
    void finish(Token token, const ui::Image &image, const ImageError &error);
};
