/*
 * Works out from URLs and settings how a show is connected; the connection count rests on the URL
 * split, so a video URL that does not split counts as no video.
 */
#include "LiveMediaPlan.h"

#include <QUrl>

LiveMediaPlan::Split LiveMediaPlan::splitUrl(const QString &url) {
    const qsizetype slash = url.lastIndexOf(u'/');
    if (slash <= 0 || !url.startsWith(QLatin1String("rtmp://"), Qt::CaseInsensitive))
        return {};
    Split s{url.left(slash), url.mid(slash + 1)};
    // The base must keep a host and an application: "rtmp://host/name" has no application.
    const QUrl base(s.base);
    // The path includes its leading slash, so "/" alone has size 1 and fails.
    if (!base.isValid() || base.host().isEmpty() || base.path().size() < 2)
        return {};
    return s;
}

int LiveMediaPlan::connectionStatusFor(bool videoShow, const QString &audioUrl, const QString &videoUrl, bool videoWanted) {
    const Split v = splitUrl(videoUrl);
    if (!videoShow || audioUrl == videoUrl || !v.valid() || !videoWanted)
        return 0;
    // An unusable audio URL splits to an empty base, which cannot equal the valid video base, so
    // the answer is 2.
    return splitUrl(audioUrl).base == v.base ? 1 : 2;
}

bool LiveMediaPlan::canOpenVideo(int videoModel, bool showVideo3G, int netStatus) {
    if (showVideo3G)
        return videoModel == 1 || (videoModel == 0 && netStatus == 2);
    return videoModel != 2;
}
