/*
 * Lays one animation dictionary over another; what the other lacks stays as it was.
 */
#include "AnimationInfo.h"

void AnimationInfo::merge(const AnimationInfo &other) {
    for (const auto &e : other.values.entries())
        values.set(e.first, e.second);
    if (!other.image.isNull())
        image = other.image;
    if (other.animation)
        animation = other.animation;
}
