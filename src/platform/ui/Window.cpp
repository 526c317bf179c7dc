/*
 * Turns the host widget's mouse, wheel and pinch events into scene points and sends them either to
 * scroll views and date pickers or into the window's one touch. touchDown fixes the hit view and
 * the recognizers for the whole touch. Each later phase feeds the recognizers first, then settles
 * a winner, then delivers to the view, so a winner can cut the view off before that phase reaches
 * it. touchMove and touchUp do nothing without a touchDown before them. The keyboard state is
 * worked out from the first responders of all the application's windows, not just this one.
 */
#include "Window.h"

#include "Application.h"
#include "Control.h"
#include "DatePicker.h"
#include "GestureRecognizer.h"
#include "Screen.h"
#include "ScrollView.h"
#include "TapGestureRecognizer.h"
#include "ViewController.h"

#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGesture>
#include <QGestureEvent>
#include <QGraphicsView>
#include <QLineF>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <QPainter>

#include <cmath>

namespace ui {
namespace {

// Seconds on a monotonic clock that starts at the first call. Only differences between two
// readings mean anything. The first press reads about 0 and lastTapTime_ starts at -10, so that
// press is 10 s "late" and counts as a single tap.
double nowSeconds() {
    static QElapsedTimer t;
    if (!t.isValid())
        t.start();
    return t.nsecsElapsed() / 1e9;
}

// The widget that shows a window. Mouse buttons become the window's one touch; a press on an
// embedded text input also goes to Qt so the input gets its cursor and focus.
class WindowHost : public QGraphicsView {
public:
    WindowHost(QGraphicsScene *scene, Window *window) : QGraphicsView(scene), window_(window) {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
        // Qt then does not save and restore the painter around each item: an item that changes the
        // clip, pen or opacity has to put it back, or the items drawn after it inherit the change.
        setOptimizationFlags(QGraphicsView::DontSavePainterState);
        setBackgroundBrush(Qt::black);
        setWindowTitle("Sonvela");
        setMouseTracking(false);
        // Without this grab the viewport gets no QEvent::Gesture, and the pinch branch of
        // viewportEvent stays idle.
        viewport()->grabGesture(Qt::PinchGesture);
    }
    // scale() multiplies into the current transform, so the reset keeps a repeated call from
    // compounding: 2 applied twice would give 4.
    void setup(const QRectF &rect, double scale) {
        setSceneRect(rect);
        resetTransform();
        this->scale(scale, scale);
        setFixedSize(int(rect.width() * scale), int(rect.height() * scale));
    }

protected:
    void mousePressEvent(QMouseEvent *e) override {
        if (e->button() != Qt::LeftButton)
            return;
        // Undoes the view's scale: at scale 2, widget pixel (200, 100) is window point (100, 50).
        const QPointF p = mapToScene(e->position().toPoint());
        if (window_) {
            window_->touchDown(p);
            // Looked up once per press and kept until the release, so an embedded input gets the
            // whole press, move and release even when the pointer is dragged off it.
            native_ = nativeInputAt(p);
        }
        if (native_)
            QGraphicsView::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent *e) override {
        if (window_ && (e->buttons() & Qt::LeftButton))
            window_->touchMove(mapToScene(e->position().toPoint()));
        if (native_)
            QGraphicsView::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() != Qt::LeftButton)
            return;
        if (window_)
            window_->touchUp(mapToScene(e->position().toPoint()));
        if (native_)
            QGraphicsView::mouseReleaseEvent(e);
        native_ = false;
    }
    void mouseDoubleClickEvent(QMouseEvent *e) override {
        // A second press within the double-click time is one more tap.
        mousePressEvent(e);
    }
    void wheelEvent(QWheelEvent *e) override {
        // A wheel turn scrolls the nearest scroll view under the pointer, or turns the column of a
        // date picker nearer still; with Ctrl it zooms the nearest one that zooms, about the pointer.
        if (!window_)
            return;
        // Hit testing reads view geometry, so layouts still pending are applied first.
        View::flushLayouts();
        const QPointF p = mapToScene(e->position().toPoint());
        if (e->modifiers() & Qt::ControlModifier) {
            // One wheel event makes a whole pinch, so no target is held over to the next. A notch
            // is 120: one notch up zooms by 1.1, two by 1.21, one down by about 0.91.
            pinch(Qt::GestureStarted, p, 1);
            pinch(Qt::GestureFinished, p, std::pow(1.1, e->angleDelta().y() / 120.0));
            return;
        }
        // Walks from the hit view outwards; the first enabled picker or scrollable scroll view
        // takes the turn and ends the walk.
        for (View *v = window_->hitTest(p); v; v = v->superview()) {
            if (auto *picker = qobject_cast<DatePicker *>(v); picker && picker->isEnabled()) {
                picker->wheelTurned(picker->convertPointFromView(p, nullptr), e->angleDelta().y());
                return;
            }
            if (auto *sv = qobject_cast<ScrollView *>(v); sv && sv->isScrollEnabled()) {
                const QPointF d = e->angleDelta() / -120.0 * 40.0;
                // The distance has to be in the scroll view's own units. Mapping both it and the
                // origin and subtracting cancels the translation and leaves scale and rotation: in
                // a view drawn at twice its size, 40 window points become 20.
                sv->scrollBy(sv->transformToWindow().inverted().map(d) - sv->transformToWindow().inverted().map(QPointF()));
                return;
            }
        }
    }
    bool viewportEvent(QEvent *e) override {
        if (e->type() == QEvent::Gesture) {
            if (auto *g = static_cast<QPinchGesture *>(static_cast<QGestureEvent *>(e)->gesture(Qt::PinchGesture))) {
                // The centre arrives in screen coordinates, so it goes through the viewport before
                // the scene.
                const QPointF p = mapToScene(viewport()->mapFromGlobal(g->centerPoint().toPoint()));
                pinch(g->state(), p, g->scaleFactor());
            }
            return true;
        }
        if (e->type() == QEvent::NativeGesture) {
            // A touchpad pinch: begin, zoom steps (the value is the change of scale), end.
            auto *n = static_cast<QNativeGestureEvent *>(e);
            const QPointF p = mapToScene(n->position().toPoint());
            switch (n->gestureType()) {
            case Qt::BeginNativeGesture: pinch(Qt::GestureStarted, p, 1); return true;
            // The value is a difference, while pinch() takes a factor: 0.05 becomes 1.05, -0.05
            // becomes 0.95.
            case Qt::ZoomNativeGesture: pinch(Qt::GestureUpdated, p, 1 + n->value()); return true;
            case Qt::EndNativeGesture: pinch(Qt::GestureFinished, p, 1); return true;
            default: break;
            }
        }
        return QGraphicsView::viewportEvent(e);
    }
    void paintEvent(QPaintEvent *e) override {
        // Pending layouts are applied before drawing, so that a frame does not show views at
        // outdated positions.
        View::flushLayouts();
        QGraphicsView::paintEvent(e);
    }

private:
    // Pinches go to the scroll view that zooms under the point where they start.
    void pinch(Qt::GestureState state, const QPointF &scenePoint, double factor) {
        if (!window_)
            return;
        // The target is chosen once and kept until the pinch finishes or is cancelled, so fingers
        // that drift over another scroll view still zoom the first. An update without a start may
        // also choose it; a cancel may not, as there is nothing to end.
        if (!pinchTarget_ && state != Qt::GestureCanceled) {
            View::flushLayouts();
            for (View *v = window_->hitTest(scenePoint); v && !pinchTarget_; v = v->superview())
                if (auto *sv = qobject_cast<ScrollView *>(v); sv && sv->zoomableView())
                    pinchTarget_ = sv;
            if (pinchTarget_)
                pinchTarget_->pinchBegan();
        }
        if (!pinchTarget_)
            return;
        // A factor of 1 changes nothing, and zero or less is no usable scale; begin and end events
        // pass 1 for this reason.
        if (factor > 0 && factor != 1)
            pinchTarget_->pinchChanged(factor, pinchTarget_->convertPointFromView(scenePoint, nullptr));
        if (state == Qt::GestureFinished || state == Qt::GestureCanceled) {
            pinchTarget_->pinchEnded();
            pinchTarget_ = nullptr;
        }
    }
    bool nativeInputAt(const QPointF &p) const {
        // items() lists everything under the point, not just the topmost item, so an input beneath
        // another view is still found.
        for (QGraphicsItem *it : scene()->items(p))
            if (it->isWidget() && it->isVisible())
                return true;
        return false;
    }
    QPointer<Window> window_;
    QPointer<ScrollView> pinchTarget_;
    bool native_ = false;
};

}  // namespace

// A frame without area takes the main screen's bounds. The scene is a QObject child of the window,
// while the host is a separate top-level widget that the destructor deletes.
Window::Window(const QRectF &frame) : View(frame.isEmpty() ? Screen::mainScreen().bounds() : frame) {
    scene_ = new QGraphicsScene(this);
    // Without an index there is nothing to update as views move about; item lookups scan the scene
    // instead.
    scene_->setItemIndexMethod(QGraphicsScene::NoIndex);
    scene_->setBackgroundBrush(Qt::black);
    scene_->addItem(this);
    auto *host = new WindowHost(scene_, this);
    // The scene rectangle starts at (0, 0) whatever the frame's origin is, so the points the host
    // passes on are in the window's own coordinates.
    host->setup(QRectF(QPointF(0, 0), bounds().size()), Screen::mainScreen().scale());
    host_ = host;
    setBackgroundColor(Qt::transparent);
    Application::sharedApplication()->registerWindow(this);
}

Window::~Window() {
    Application::sharedApplication()->unregisterWindow(this);
    // Subviews go while the scene still exists; then the scene lets go of this item.
    const QList<View *> kids = subviews();
    // Iterates over a copy, since deleting a view can change the list of subviews.
    for (View *v : kids)
        delete v;
    // A scene deletes the items it still holds, and this scene is itself deleted as the window's
    // child. Taking the window out first keeps it from being deleted a second time.
    if (scene_)
        scene_->removeItem(this);
    // The host shows the scene, so it goes while the scene still exists.
    delete host_;
}

void Window::makeKeyAndVisible() {
    makeKeyWindow();
    host_->show();
}

ViewController *Window::rootViewController() const { return root_; }

void Window::makeKeyWindow() { Application::sharedApplication()->setKeyWindow(this); }

bool Window::isKeyWindow() const { return Application::sharedApplication()->keyWindow() == this; }

// The window does not take ownership: a replaced controller just has its view taken out, and root_
// reads as null once its controller is deleted. Null leaves the window without a root.
void Window::setRootViewController(ViewController *controller) {
    if (root_ == controller)
        return;
    // view() would load a view merely to remove it, hence the check.
    if (root_ && root_->isViewLoaded())
        root_->view()->removeFromSuperview();
    root_ = controller;
    if (controller) {
        View *v = controller->view();
        v->setFrame(bounds());
        // The view joins the window between the two calls: the controller is told that it is
        // appearing before, and that it has appeared after.
        controller->beginAppearance(true, false);
        addSubview(v);
        controller->endAppearance();
    }
}

QString Window::description() const {
    const QRectF f = frame();
    return QString("<Window: 0x%1; frame = (%2 %3; %4 %5)>")
        .arg(quintptr(this), 0, 16).arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height());
}

// The new responder is stored before either view is told, so a handler that asks firstResponder()
// gets the new one. Null just gives up the current responder.
bool Window::setFirstResponder(View *view) {
    if (firstResponder_ == view)
        return true;
    QPointer<View> old = firstResponder_;
    firstResponder_ = view;
    if (old)
        old->didResignFirstResponder();
    if (view)
        view->didBecomeFirstResponder();
    // Computed once both views have been told: moving from one text input to another reports
    // "shown" without a "hidden" in between, and an input in another window also keeps the
    // keyboard up.
    bool keyboard = false;
    for (Window *w : Application::sharedApplication()->windows())
        if (w->firstResponder_ && w->firstResponder_->showsKeyboard())
            keyboard = true;
    Application::sharedApplication()->setKeyboardShown(keyboard);
    return true;
}

void Window::forgetFirstResponder(View *view) {
    if (firstResponder_ != view)
        return;
    // Cleared before the loop, which would otherwise call showsKeyboard() on the view being
    // destroyed.
    firstResponder_ = nullptr;
    bool keyboard = false;
    for (Window *w : Application::sharedApplication()->windows())
        if (w->firstResponder_ && w->firstResponder_->showsKeyboard())
            keyboard = true;
    Application::sharedApplication()->setKeyboardShown(keyboard);
}

void Window::viewLeaving(View *view) {
    if (touch_ && touch_->view() && touch_->view()->isDescendantOfView(view)) {
        // The touch itself goes on for the recognizers; with no view set, deliver() drops its
        // later phases.
        touch_->view_ = nullptr;
    }
    // The view may already be out of the window (a removal tells us after the fact), so the
    // responder cannot resign through its own window: this window lets it go, and the keyboard
    // state follows. A stale "shown" would keep the next input from hearing the keyboard come up.
    if (firstResponder_ && firstResponder_->isDescendantOfView(view))
        setFirstResponder(nullptr);
}

void Window::deliver(void (View::*method)(const Touch &)) {
    // touchCancelled_ stays set until the next touchDown, so a view that was sent touchesCancelled
    // hears nothing more of that touch.
    if (touchCancelled_ || !touch_ || !touch_->view())
        return;
    QPointer<View> v = touch_->view();
    (v.data()->*method)(*touch_);
}

// Runs after the recognizers of each phase. While a winner is held, later calls return at once.
// recognizers_ runs from the hit view outwards, so when two become active in the same phase the
// inner one wins.
void Window::settleRecognizers() {
    // The first recognizer to begin or recognize wins; the others fail unless allowed alongside.
    if (winner_)
        return;
    for (const auto &r : recognizers_) {
        if (r && r->isActive()) {
            winner_ = r;
            break;
        }
    }
    if (!winner_)
        return;
    for (const auto &r : recognizers_) {
        if (!r || r == winner_)
            continue;
        bool together = false;
        // The losing recognizer's delegate is the one asked; without a delegate it fails.
        if (auto *d = r->delegate())
            together = d->shouldRecognizeSimultaneously(r, winner_);
        if (!together)
            r->fail();
    }
    if (winner_->cancelsTouchesInView() && !touchCancelled_) {
        // Called directly, because the flag just set makes deliver() drop the current phase and
        // those after it. If a recognizer begins on the fifth move, the view gets the press, four
        // moves and one cancel.
        touchCancelled_ = true;
        if (touch_ && touch_->view()) {
            touch_->phase_ = TouchPhase::Cancelled;
            QPointer<View> v = touch_->view();
            v->touchesCancelled(*touch_);
        }
    }
}

void Window::touchDown(const QPointF &point) {
    View::flushLayouts();
    // There is one touch at a time: an earlier one that saw no release is cancelled before the new
    // one starts.
    if (touch_)
        cancelTouch();
    const double now = nowSeconds();
    touch_ = std::make_unique<Touch>();
    touch_->window_ = this;
    touch_->location_ = touch_->previous_ = touch_->start_ = point;
    touch_->timestamp_ = now;
    touch_->phase_ = TouchPhase::Began;
    // Measured from the last release. After a release at 1.00 s, a press at 1.20 s and 5 points
    // away is tap 2; a press at 1.40 s, or one 20 points away, starts again at 1.
    if (now - lastTapTime_ < 0.35 && QLineF(point, lastTapPoint_).length() < 20)
        touch_->tapCount_ = lastTapCount_ + 1;
    else
        touch_->tapCount_ = 1;
    View *hit = hitTest(point);
    touch_->view_ = hit;
    touchCancelled_ = false;
    winner_ = nullptr;
    recognizers_.clear();
    for (View *v = hit; v; v = v->superview()) {
        for (GestureRecognizer *r : v->gestureRecognizers()) {
            // A tap on a control inside the recognizer's view belongs to the control.
            if (qobject_cast<TapGestureRecognizer *>(r) && hit != v && qobject_cast<Control *>(hit))
                continue;
            // Reset first, so that wantsTouch() is not answered from the state the last touch left
            // behind.
            r->reset();
            if (r->wantsTouch(*touch_))
                recognizers_.append(r);
        }
    }
    for (const auto &r : recognizers_)
        if (r)
            r->touchesBegan(*touch_);
    settleRecognizers();
    deliver(&View::touchesBegan);
}

void Window::touchMove(const QPointF &point) {
    if (!touch_)
        return;
    touch_->previous_ = touch_->location_;
    touch_->location_ = point;
    touch_->timestamp_ = nowSeconds();
    touch_->phase_ = TouchPhase::Moved;
    // Recognizers that have already ended, failed or been cancelled get no further moves.
    for (const auto &r : recognizers_)
        if (r && (r->state() == GestureRecognizer::Possible || r->state() == GestureRecognizer::Began ||
                  r->state() == GestureRecognizer::Changed))
            r->touchesMoved(*touch_);
    settleRecognizers();
    deliver(&View::touchesMoved);
}

void Window::touchUp(const QPointF &point) {
    if (!touch_)
        return;
    touch_->previous_ = touch_->location_;
    touch_->location_ = point;
    touch_->timestamp_ = nowSeconds();
    touch_->phase_ = TouchPhase::Ended;
    for (const auto &r : recognizers_)
        if (r && (r->state() == GestureRecognizer::Possible || r->state() == GestureRecognizer::Began ||
                  r->state() == GestureRecognizer::Changed))
            r->touchesEnded(*touch_);
    settleRecognizers();
    deliver(&View::touchesEnded);
    // Read from the touch before it is dropped; the next touchDown compares against these to count
    // taps.
    lastTapTime_ = touch_->timestamp_;
    lastTapPoint_ = point;
    lastTapCount_ = touch_->tapCount_;
    touch_.reset();
    recognizers_.clear();
    winner_ = nullptr;
}

// Unlike a move or release, this reaches the recognizers in whatever state they are. The tap
// record stays as it was, so a cancelled touch does not add to a double tap.
void Window::cancelTouch() {
    if (!touch_)
        return;
    touch_->phase_ = TouchPhase::Cancelled;
    for (const auto &r : recognizers_)
        if (r)
            r->touchesCancelled(*touch_);
    deliver(&View::touchesCancelled);
    touch_.reset();
    recognizers_.clear();
    winner_ = nullptr;
}

// Draws from the scene, so the host need not be shown. Black goes in first because the window's
// own background is transparent. The scene, measured in points, is stretched to the image in
// pixels: at scale 1, 320 x 568 points give as many pixels.
QImage Window::renderImage(double scale) {
    View::flushLayouts();
    const QSizeF s = bounds().size();
    QImage img(int(s.width() * scale), int(s.height() * scale), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    scene_->render(&p, QRectF(0, 0, img.width(), img.height()), QRectF(QPointF(0, 0), s));
    p.end();
    return img;
}

// The image format follows from the path's suffix; false means that the file could not be written.
bool Window::saveScreenshot(const QString &path, double scale) { return renderImage(scale).save(path); }

}  // namespace ui
