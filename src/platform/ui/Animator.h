#pragma once
// Plays the changes recorded inside one View::animate block: each view property set in the block
// moves from the value on screen to the new model value, all together, with the block's
// duration, delay and curve. A property taken over by a later animation (or set directly) leaves
// this one, whose completion then reports finished = false.

#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <vector>

class QVariantAnimation;

namespace ui {

class View;

class Animator : public QObject {
    Q_OBJECT
public:
    Animator(double duration, double delay, unsigned options);
    ~Animator() override;

    // The animator of the innermost animate block now running, or nullptr.
    static Animator *current();
    static void push(Animator *a);
    static void pop();

    void record(View *view, int property, const QVariant &from, const QVariant &to);
    // Starts playing (or, in instant mode, finishes at once and calls completion before returning).
    void start(std::function<void(bool)> completion);
    // The view's property was taken over: stop driving it.
    void drop(View *view, int property);

    double duration() const { return duration_; }

    static QVariant interpolate(const QVariant &from, const QVariant &to, double t);
    static bool instant();
    static void setInstant(bool on);

private:
    void tick(double progress);
    void finish();
    struct Track {
        QPointer<View> view;
        int property;
        QVariant from, to;
        bool active;
    };
    std::vector<Track> tracks_;
    double duration_, delay_;
    unsigned options_;
    QEasingCurve curve_;
    bool finished_ = true;
    bool done_ = false;
    std::function<void(bool)> completion_;
    QVariantAnimation *driver_ = nullptr;
};

}  // namespace ui
