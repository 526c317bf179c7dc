#pragma once
// The picture of a movie player: a view that paints the player's newest due frame, fitted into
// its bounds on black, with no controls. It looks for a new frame at the display rate while it
// is on screen; a player that goes away leaves the view black.

#include "Scheduler.h"
#include "View.h"

#include <QPointer>

#include <memory>

namespace media {
class MoviePlayer;
struct VideoFrame;
}

namespace ui {

class MoviePlayerView : public View {
public:
    explicit MoviePlayerView(media::MoviePlayer *player, const QRectF &frame = QRectF());
    ~MoviePlayerView() override;

    void setPlayer(media::MoviePlayer *player);
    media::MoviePlayer *player() const { return player_; }
    // Takes the player's current frame now (the timer does it on its own).
    void refresh();
    int paintedFrames() const { return painted_; }

    void drawRect(QPainter *painter, const QRectF &rect) override;

private:
    QPointer<media::MoviePlayer> player_;
    std::shared_ptr<const media::VideoFrame> frame_;
    fnd::Timer timer_;
    int painted_ = 0;
};

}  // namespace ui
