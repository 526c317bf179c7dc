#pragma once
// One segment of KUISegmentControlView: background images, badge, title, title colours, font.

#include "Font.h"
#include "Image.h"

#include <QColor>
#include <QString>

#include <optional>

struct KUISegment {
    ui::Image defaultImage;
    ui::Image selectedImage;
    QString badge;
    int tag = 0;
    QString title;
    QColor defaultTitleColor;
    QColor selectedTitleColor;
    std::optional<ui::Font> font;   // none: the button's default font

    static KUISegment initWithData(const ui::Image &defaultImage, const ui::Image &selectedImage,
                                   const QString &badge, const QString &title = QString()) {
        KUISegment s;
        s.defaultImage = defaultImage;
        s.selectedImage = selectedImage;
        s.badge = badge;
        s.title = title;
        return s;
    }
};
