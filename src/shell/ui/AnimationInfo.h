#pragma once
// The animation-info dictionary of a custom push or pop: its texts and numbers ("type",
// "isPop", "x0", "y0", "x1", "y1", "width", "height", read through the typed reads that accept
// strings or numbers) plus the two objects it may carry: the flying "image" of the zoom and a
// ready-made "animation" (a layer transition).

#include "Image.h"
#include "Transition.h"
#include "Value.h"

#include <optional>

struct AnimationInfo {
    fnd::Value values;                           // the dictionary's plain entries
    ui::Image image;                             // "image"
    std::optional<ui::Transition> animation;     // "animation"

    AnimationInfo() = default;
    AnimationInfo(const fnd::Value &v) : values(v) {}   // NOLINT: {"type", "4"} reads naturally

    bool isEmpty() const { return values.count() == 0 && image.isNull() && !animation; }
    std::int64_t type() const { return values.integerForKey("type"); }
    bool isPop() const { return values.integerForKey("isPop") == 1; }
    double number(const char *key) const { return values.doubleForKey(key); }
    // Every entry of `other` over this one (its image and animation too, when it has them).
    void merge(const AnimationInfo &other);
};
