#pragma once
// The birthday sheet of the profile forms: a date picker with a 取消 / 完成 bar that rises from
// the bottom of a view in 0.5 s and sinks away again; 完成 hands the picked date over.

#include <QDate>
#include <QObject>
#include <QPointer>

#include <functional>

namespace ui {
class Control;
class DatePicker;
class View;
}

class BirthdayPicker : public QObject {
    Q_OBJECT
public:
    static constexpr int kTagCancel = 1;
    static constexpr int kTagDone = 2;

    explicit BirthdayPicker(QObject *parent = nullptr) : QObject(parent) {}

    // Shows the sheet over the bottom of `host` (nothing when it shows already), starting at
    // `current` when valid; the latest date is today. `picked` gets the date of 完成.
    void show(ui::View *host, const QDate &current, std::function<void(const QDate &)> picked);
    void hide();
    // 完成 (tag 2) takes the date, any other button only hides.
    void toolbarButton(ui::Control *sender);

    ui::DatePicker *picker() const;
    ui::View *toolbar() const;

private:
    QPointer<ui::View> host_, bar_;
    QPointer<ui::DatePicker> picker_;
    std::function<void(const QDate &)> picked_;
};
