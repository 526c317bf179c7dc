#pragma once
// ProgressBox: the progress box a screen shows over its view while long work runs: a dimmed
// background, a rounded dark box with a spinner and an optional text.

#include "View.h"

namespace ui {
class ActivityIndicatorView;
class Label;
}

class ProgressBox : public ui::View {
    Q_OBJECT
public:
    explicit ProgressBox(ui::View *over);
    void setLabelText(const QString &text);
    QString labelText() const;
    void setDimBackground(bool dim);
    void show(bool animated);
    void drawRect(QPainter *painter, const QRectF &rect) override;

private:
    ui::ActivityIndicatorView *spinner_ = nullptr;
    ui::Label *label_ = nullptr;
    bool dim_ = false;
};
