#pragma once
// KUIMovingLabel: one line of text that, when wider than the view, scrolls endlessly from right
// to left at `speed` points per second: two copies follow each other `labelgap` points apart, so
// the start of the text enters again while its end leaves. Text that fits, or speed 0, stays
// still. The motion is driven by the app's scheduler (a frame timer and a zero-delay call that
// starts the next pass), so tests step it with the test clock; the labels' frames are the
// positions on screen at every moment.

#include "Font.h"
#include "Scheduler.h"
#include "View.h"

namespace ui {
class ImageView;
}
class UnderLineLabel;

class KUIMovingLabel : public ui::View {
    Q_OBJECT
public:
    explicit KUIMovingLabel(const QRectF &frame = QRectF());
    ~KUIMovingLabel() override;

    void createView();
    QString text() const;
    void setText(const QString &text);
    ui::Font textFont() const;
    void setTextFont(const ui::Font &font);
    QColor textColor() const;
    void setTextColor(const QColor &color);

    double speed() const { return speed_; }
    void setSpeed(double s) { speed_ = s; }
    double labelgap() const { return gap_; }
    void setLabelgap(double g) { gap_ = g; }
    UnderLineLabel *label() const { return label_; }
    UnderLineLabel *label2() const { return label2_; }
    ui::ImageView *backgroundImageView() const { return backgroundImageView_; }
    ui::Image backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(const ui::Image &image) { backgroundImage_ = image; }

    void startMoving();
    void stopMoving();
    bool isMoving() const;

    // Frames per second of the motion.
    static constexpr double kFrameRate = 30;

private:
    void pass();
    void step();
    double textWidth() const;
    double speed_ = 0, gap_ = 0;
    UnderLineLabel *label_ = nullptr;
    UnderLineLabel *label2_ = nullptr;
    ui::ImageView *backgroundImageView_ = nullptr;
    ui::Image backgroundImage_;
    fnd::Timer frameTimer_;
    double passStart_ = 0, passDuration_ = 0, passLength_ = 0;
};
