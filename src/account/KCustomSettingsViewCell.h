#pragma once
// A row of the settings list: an icon and a text, with a lilac selected background.

#include "TableViewCell.h"

namespace ui {
class ImageView;
class Label;
}

class KCustomSettingsViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("KCustomSettingsViewCell"); }
    explicit KCustomSettingsViewCell(double width, double height);

    ui::ImageView *nestedImage() const { return nestedImage_; }
    ui::Label *nestedLabel() const { return nestedLabel_; }

private:
    ui::ImageView *nestedImage_;
    ui::Label *nestedLabel_;
};
