#pragma once
// ui::Window: the root view of one scene, shown by a QGraphicsView at scale 2 (320 x 568 points
// become 640 x 1136 pixels). It routes the mouse as one touch through its own hit test and the
// gesture recognizers, keeps the first responder (and with it the synthetic keyboard), and renders
// itself to images for tests.

#include "View.h"

#include <QImage>
#include <QPointer>

#include <memory>

class QGraphicsScene;
class QGraphicsView;

namespace ui {

class ViewController;
class GestureRecognizer;

class Window : public View {
    Q_OBJECT
public:
    explicit Window(const QRectF &frame = QRectF());   // empty: the main screen's bounds
    ~Window() override;

    QGraphicsView *hostView() const { return host_; }
    QGraphicsScene *graphicsScene() const { return scene_; }

    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    double windowLevel() const { return level_; }
    void setWindowLevel(double l) { level_ = l; }
    ViewController *rootViewController() const;
    void setRootViewController(ViewController *controller);
    // "<Window: 0x...; frame = ...>", as diagnostics print it.
    QString description() const;

    View *firstResponder() const { return firstResponder_; }
    bool setFirstResponder(View *view);
    // A first responder being destroyed: dropped without any calls to it.
    void forgetFirstResponder(View *view);

    // ---- touches in window coordinates (the host calls these; tests may too) ----
    void touchDown(const QPointF &point);
    void touchMove(const QPointF &point);
    void touchUp(const QPointF &point);
    void cancelTouch();
    bool isTracking() const { return touch_ != nullptr; }
    // A view left the window or was hidden: it gets no more touches and gives up first responder.
    void viewLeaving(View *view);

    // ---- rendering ----
    QImage renderImage(double scale = 2.0);
    bool saveScreenshot(const QString &path, double scale = 2.0);

private:
    void deliver(void (View::*method)(const Touch &));
    void settleRecognizers();
    QGraphicsScene *scene_ = nullptr;
    QGraphicsView *host_ = nullptr;
    QPointer<ViewController> root_;
    QPointer<View> firstResponder_;
    std::unique_ptr<Touch> touch_;
    QList<QPointer<GestureRecognizer>> recognizers_;
    QPointer<GestureRecognizer> winner_;
    bool touchCancelled_ = false;
    double level_ = 0;
    double lastTapTime_ = -10;
    QPointF lastTapPoint_;
    int lastTapCount_ = 0;
};

}  // namespace ui
