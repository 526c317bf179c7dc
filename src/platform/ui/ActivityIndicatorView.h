#pragma once
// ui::ActivityIndicatorView: the spinning busy wheel, large white (37 points), white or small
// grey (20 points). Hidden when stopped unless hidesWhenStopped is off.

#include "View.h"

class QTimer;

namespace ui {

class ActivityIndicatorView : public View {
    Q_OBJECT
public:
    enum Style { WhiteLarge, White, Gray };
    explicit ActivityIndicatorView(Style style = White);
    Style activityIndicatorViewStyle() const { return style_; }
    void setActivityIndicatorViewStyle(Style s);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool h);
    QColor color() const { return color_; }
    void setColor(const QColor &c) { color_ = c; update(); }
    void drawRect(QPainter *painter, const QRectF &rect) override;

private:
    Style style_;
    QColor color_;
    bool animating_ = false, hidesWhenStopped_ = true;
    int step_ = 0;
    QTimer *timer_ = nullptr;
};

}  // namespace ui
