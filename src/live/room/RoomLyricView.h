#pragma once
// The room's lyrics over the video area: word-timed lyrics when the song has a timed file, else
// the song's whole-page text (a tap then toggles between the two). One load at a time: a new song
// cancels the running load. Listeners see other singers' songs in white; the singer's own song
// and show-room songs highlight in pink.

#include "View.h"

#include <QPointer>

#include <functional>

class LrcxLoader;
class LyricScrollView;
class wholePageLyricView;

class RoomLyricView : public ui::View {
    Q_OBJECT
public:
    // Lyric view statuses the room sets: 0 loading, 4 no lyric at all, 5 whole-page text.
    static constexpr int kLoading = 0;
    static constexpr int kNoLyric = 4;
    static constexpr int kWholePage = 5;

    explicit RoomLyricView(const QRectF &frame);
    ~RoomLyricView() override;

    // Another singer's song (type 3, white) or, with type 2, a show-room song change (pink).
    void loadLyricByBzid(const QString &bzid, int type = 3);
    // My own song, from its local lyric file.
    void loadLyricFromLocal(const QString &url, const QString &bzid);
    // The timed lyric at `url`, else the whole-page text of song `bzid`.
    void loadLyric(const QString &url, const QString &bzid);
    // No song: the running load stops and the view is empty, back in the listeners' white.
    void clear();
    // The play position in milliseconds.
    void setSchedule(int ms);
    // Toggles the whole-page text and the timed lyric.
    void handleUserTapAction();

    // Called when a timed lyric is shown, with the end of its last line in milliseconds.
    std::function<void(double endMs)> onTimedLyric;
    // The end of the shown timed lyric's last line in milliseconds; 0 without one.
    double lyricEndMs() const;

    LyricScrollView *lyricScrollView() const { return lyric_; }
    wholePageLyricView *lyricWeb() const { return web_; }
    ui::View *lyricContainer() const { return container_; }
    int lyricStatus() const;

private:
    void setColours(int type);
    void setTapToggles(bool on);

    ui::View *container_ = nullptr;
    LyricScrollView *lyric_ = nullptr;
    wholePageLyricView *web_ = nullptr;
    LrcxLoader *loader_ = nullptr;   // owned (child)
    bool tapToggles_ = false;
    int generation_ = 0;
};
