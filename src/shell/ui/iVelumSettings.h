#pragma once
// How toasts are placed: gravity (top, bottom, centre, or a free position), a duration that the
// display time does not use, and icons by toast type. One shared object is made on first use
// with centre gravity and 4000 ms.

#include "Image.h"

#include <QHash>
#include <QPointF>
#include <QString>

#include <memory>

class iVelumSettings {
public:
    static constexpr int kGravityTop = 1000001;
    static constexpr int kGravityBottom = 1000002;
    static constexpr int kGravityCenter = 1000003;
    static constexpr int kNoType = -99996;

    static iVelumSettings *getSharedSettings();

    int duration = 4000;
    int gravity = kGravityCenter;
    QPointF postition;
    QHash<QString, ui::Image> images;
    int toastType = 0;
    bool positionIsSet = false;

    void setImage(const ui::Image &image, int type);
    ui::Image imageForType(int type) const;
    std::unique_ptr<iVelumSettings> copy() const;
};
