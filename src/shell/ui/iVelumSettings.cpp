/*
 * Keeps one shared settings object, made once and never deleted, and finds icons by the type
 * number written as text.
 */
#include "iVelumSettings.h"

iVelumSettings *iVelumSettings::getSharedSettings() {
    static iVelumSettings *shared = [] {
        auto *s = new iVelumSettings;
        s->gravity = kGravityCenter;
        s->duration = 4000;
        return s;
    }();
    return shared;
}

void iVelumSettings::setImage(const ui::Image &image, int type) {
    if (type == kNoType || image.isNull())
        return;
    images.insert(QString::number(type), image);
}

ui::Image iVelumSettings::imageForType(int type) const {
    // The null image for kNoType or an unknown type makes the toast box leave out its icon.
    if (type == kNoType)
        return {};
    return images.value(QString::number(type));
}

std::unique_ptr<iVelumSettings> iVelumSettings::copy() const {
    auto c = std::make_unique<iVelumSettings>();
    c->gravity = gravity;
    c->duration = duration;
    c->postition = postition;
    c->images = images;
    return c;
}
