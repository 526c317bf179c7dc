#pragma once
// A layer transition: how a view's old look gives way to its new look (fade, push from a side,
// move in, reveal, "cube", "rippleEffect"; the last two are approximated by a turning slide and a
// fade with a swell).

#include <QString>

namespace ui {

enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

struct Transition {
    enum Type { None, Fade, Push, MoveIn, Reveal, Cube, RippleEffect };
    enum Subtype { FromRight, FromLeft, FromTop, FromBottom };
    Type type = None;
    Subtype subtype = FromRight;
    double duration = 0.25;
    AnimationCurve curve = AnimationCurve::EaseInOut;

    static Transition make(Type type, Subtype subtype, double duration, AnimationCurve curve = AnimationCurve::EaseInOut) {
        Transition t;
        t.type = type;
        t.subtype = subtype;
        t.duration = duration;
        t.curve = curve;
        return t;
    }
    // The names the app uses for the two private kinds.
    static Type typeNamed(const QString &name) {
        if (name == "cube") return Cube;
        if (name == "rippleEffect") return RippleEffect;
        if (name == "fade") return Fade;
        if (name == "push") return Push;
        if (name == "moveIn") return MoveIn;
        if (name == "reveal") return Reveal;
        return None;
    }
    bool isNull() const { return type == None; }
};

}  // namespace ui
