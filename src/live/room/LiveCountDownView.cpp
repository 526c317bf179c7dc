/*
 * Dims the screen and shows a confirmation panel with a title, a countdown text and two or three
 * buttons, whose tags go out through onButton. It runs no timer and does not close itself: the
 * countdown text changes only through setSeconds, and acting on a press or on the end of the time
 * is up to the code using it.
 */
#include "LiveCountDownView.h"

#include "Button.h"
#include "Font.h"
#include "Label.h"
#include "Layer.h"

LiveCountDownView::LiveCountDownView(const QRectF &screen, bool showRoom, bool offerVideo) : ui::View(screen) {
    setBackgroundColor(QColor(0, 0, 0, 140));
    const double w = 250, h = 150;
    auto *panel = new ui::View(QRectF((screen.width() - w) / 2, (screen.height() - h) / 2, w, h));
    panel->setBackgroundColor(Qt::white);
    panel->layer()->setCornerRadius(4);
    addSubview(panel);
    title_ = new ui::Label(QRectF(0, 14, w, 24));
    title_->setText(showRoom ? QStringLiteral("上麦确认") : QStringLiteral("演唱确认"));
    title_->setFont(ui::Font::boldSystemFontOfSize(17));
    title_->setTextAlignment(ui::TextAlignment::Center);
    panel->addSubview(title_);
    seconds_ = new ui::Label(QRectF(0, 46, w, 20));
    seconds_->setTextColor(QColor(120, 120, 120));
    seconds_->setTextAlignment(ui::TextAlignment::Center);
    panel->addSubview(seconds_);
    struct Choice {
        int tag;
        QString title;
    };
    // Tags stay fixed whether or not video is offered, so giving up is 3 even as the second
    // button.
    QList<Choice> choices{{1, QStringLiteral("确定")}};
    if (offerVideo)
        choices.append({2, QStringLiteral("视频演唱")});
    choices.append({3, QStringLiteral("放弃")});
    // Two choices get 115 points each, with 107 point buttons at x 14 and 129; three get about
    // 76.7 each.
    const double bw = (w - 20) / choices.size();
    for (int i = 0; i < choices.size(); ++i) {
        auto *b = new ui::Button(QRectF(10 + i * bw + 4, 90, bw - 8, 40));
        b->setTag(choices[i].tag);
        b->setTitle(choices[i].title);
        b->setTitleColor(Qt::white);
        b->setBackgroundColor(choices[i].tag == 3 ? QColor(160, 160, 160) : QColor(230, 80, 110));
        b->layer()->setCornerRadius(4);
        // Copied because choices is gone by the time of a tap; onButton, in contrast, is read then
        // and may be set after construction.
        const int tag = choices[i].tag;
        b->addTarget(this, [this, tag](ui::Control *) {
            if (onButton)
                onButton(tag);
        }, ui::ControlEventTouchUpInside);
        panel->addSubview(b);
    }
}

void LiveCountDownView::setSeconds(int seconds) { seconds_->setText(QStringLiteral("(%1s后自动放弃)").arg(seconds)); }

QString LiveCountDownView::secondsText() const { return seconds_->text(); }

QString LiveCountDownView::titleText() const { return title_->text(); }

// Null if the view found is no button, so check the result, above all for tag 2, which exists only
// when video was offered.
ui::Button *LiveCountDownView::buttonWithTag(int tag) {
    return qobject_cast<ui::Button *>(viewWithTag(tag));
}
