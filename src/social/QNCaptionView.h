#pragma once
// QNCaptionView: the translucent strip above the browser's toolbar holding a photo's caption in
// up to three centred white lines.

#include "View.h"

#include <QPointer>

class QNPhoto;
namespace ui {
class Label;
}

class QNCaptionView : public ui::View {
    Q_OBJECT
public:
    explicit QNCaptionView(QNPhoto *photo);
    QString text() const;
    // The given width; the text's height within three lines, plus 20 (20 for no text).
    QSizeF sizeThatFits(const QSizeF &size) const override;
    void layoutSubviews() override;

private:
    void setupCaption();

    QPointer<QNPhoto> photo_;
    ui::Label *label_ = nullptr;
};
