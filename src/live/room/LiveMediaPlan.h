#pragma once
// What the room connects for a show: the audio and video URLs split into connection base and
// stream name, how many connections carry them (connectionStatus 0 audio only or one stream,
// 1 audio and video on one connection, 2 on two), whether the room sings or listens, and the
// video's size and rate. The rules for video (network, processor cores, the user's choice)
// live here too, so the screen and its tests share them.

#include <QString>

class LiveMediaPlan {
public:
    int connectionStatus = 0;
    int mode = 1;   // 0 publish, 1 play
    QString audioBase, audioName, videoBase, videoName;
    int width = 320, height = 240, fps = 15, bitRate = 0, quality = 0;

    struct Split {
        QString base, name;
        bool valid() const { return !base.isEmpty() && !name.isEmpty(); }
    };
    // "rtmp://h:1935/live/a7" → base "rtmp://h:1935/live", name "a7". Anything that is not an
    // rtmp URL with a path and a name gives nothing: such a stream is never connected.
    static Split splitUrl(const QString &url);

    // The number of connections: 0 unless a video show with a distinct video URL whose video is
    // wanted, then 1 for equal bases, 2 for different ones.
    static int connectionStatusFor(bool videoShow, const QString &audioUrl, const QString &videoUrl, bool videoWanted);

    // Video may use this network: Wi-Fi, or cellular with "showVideo3G" set (netStatus 1 cellular).
    static bool isWifiOff(bool showVideo3G, int netStatus) { return showVideo3G || netStatus != 1; }
    // The listener's first wish to see video from "VideoModel" (0 Wi-Fi only, 1 always, 2 never).
    static bool canOpenVideo(int videoModel, bool showVideo3G, int netStatus);
};
