/*
 * Slides a date picker and its two-button bar up from below the host's bottom edge and back down
 * again. show() builds both views and keeps them until hide(), which forgets them at once and
 * deletes them when the slide ends. A non-null picker_ is what marks the sheet as up. Both buttons
 * arrive in toolbarButton, which tells them apart by tag and ends in hide() either way.
 */
#include "BirthdayPicker.h"

#include "Button.h"
#include "DatePicker.h"
#include "View.h"

#include <QDateTime>

namespace {
constexpr double kBarHeight = 44;
constexpr double kPickerHeight = 216;
}  // namespace

ui::DatePicker *BirthdayPicker::picker() const { return picker_; }

ui::View *BirthdayPicker::toolbar() const { return bar_; }

void BirthdayPicker::show(ui::View *host, const QDate &current, std::function<void(const QDate &)> picked) {
    if (picker_ || !host)
        return;
    host_ = host;
    picked_ = std::move(picked);
    const double w = host->width(), h = host->height();
    // The bar starts just below the visible area with the picker under it. In a host 480 high the
    // bar moves from 480 to 220 and the picker from 524 to 264.
    bar_ = new ui::View(QRectF(0, h, w, kBarHeight));
    bar_->setBackgroundColor(QColor(240, 240, 244));
    const struct { int tag; const char *title; double x; } buttons[] = {{kTagCancel, "取消", 0}, {kTagDone, "完成", w - 60}};
    for (const auto &b : buttons) {
        auto *button = new ui::Button(QRectF(b.x, 0, 60, kBarHeight));
        button->setTag(b.tag);
        button->setTitle(QString::fromUtf8(b.title));
        button->setTitleColor(QColor(60, 60, 60));
        button->addTarget(this, &BirthdayPicker::toolbarButton, ui::ControlEventTouchUpInside);
        bar_->addSubview(button);
    }
    host->addSubview(bar_);
    picker_ = new ui::DatePicker(QRectF(0, h + kBarHeight, w, kPickerHeight));
    picker_->setDatePickerMode(ui::DatePicker::ModeDate);
    picker_->setBackgroundColor(Qt::white);
    picker_->setMaximumDate(QDateTime::currentDateTime());
    if (current.isValid())
        picker_->setDate(current.startOfDay());
    host->addSubview(picker_);
    ui::View *bar = bar_, *sheet = picker_;
    ui::View::animate(0.5, [bar, sheet, w, h] {
        sheet->setFrame(QRectF(0, h - kPickerHeight, w, kPickerHeight));
        bar->setFrame(QRectF(0, h - kPickerHeight - kBarHeight, w, kBarHeight));
    });
}

void BirthdayPicker::hide() {
    if (!picker_ || !host_)
        return;
    const double w = host_->width(), h = host_->height();
    QPointer<ui::View> bar = bar_.data();
    QPointer<ui::View> sheet = picker_.data();
    // Clearing the members before the slide lets show() build a new sheet while the old one still
    // sinks, and makes a second hide() return early. The lambdas work on their own guarded
    // pointers, since the views may be gone before the animation ends.
    picker_ = nullptr;
    bar_ = nullptr;
    ui::View::animate(
        0.5,
        [bar, sheet, w, h] {
            if (bar)
                bar->setFrame(QRectF(0, h, w, kBarHeight));
            if (sheet)
                sheet->setFrame(QRectF(0, h + kBarHeight, w, kPickerHeight));
        },
        [bar, sheet](bool) {
            if (bar)
                bar->removeFromSuperviewAndDelete();
            if (sheet)
                sheet->removeFromSuperviewAndDelete();
        });
}

void BirthdayPicker::toolbarButton(ui::Control *sender) {
    // The date has to be read before hide(), which clears picker_.
    if (sender && sender->tag() == kTagDone && picker_ && picked_)
        picked_(picker_->date().date());
    hide();
}
