#pragma once
// ui::View: a rectangle on screen with the behaviour screens expect of a view (UIKit's model).
//
// Geometry: the model is the centre (in the superview's coordinates), the bounds (own
// coordinates; the origin scrolls the content) and an affine transform applied about the centre.
// frame() is the bounds mapped into the superview. The Qt item's position and transform are
// derived from them (and follow animations: the model holds final values while an animation
// shows the values in flight).
//
// A view is a QGraphicsObject in its window's scene. It owns its subviews: deleting a view
// deletes them, except those a holder owns (ui::OwnedViews: a bar's buttons, a screen's toolbar
// items), which only borrow the place and are taken off for their holder to delete. Each view
// thus has one owner, also while its parent is being destroyed. removeFromSuperview() detaches
// without deleting; the caller then owns the view
// (removeFromSuperviewAndDelete() for the usual "remove and drop").
//
// Touches come from the window's own hit test (hitTest/pointInside below), never from Qt's item
// picking: hidden views, views with alpha <= 0.01 and views with user interaction off get no
// touches, nor do children outside their parent's bounds.

#include "Geometry.h"
#include "Image.h"
#include "Layer.h"
#include "Touch.h"

#include <QColor>
#include <QGraphicsObject>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

namespace ui {

class Window;
class ViewController;
class GestureRecognizer;
class Animator;

enum AutoresizingMask : unsigned {
    AutoresizingNone = 0,
    FlexibleLeftMargin = 1 << 0,
    FlexibleWidth = 1 << 1,
    FlexibleRightMargin = 1 << 2,
    FlexibleTopMargin = 1 << 3,
    FlexibleHeight = 1 << 4,
    FlexibleBottomMargin = 1 << 5,
};

enum class ContentMode {
    ScaleToFill, ScaleAspectFit, ScaleAspectFill, Redraw, Center, Top, Bottom, Left, Right,
    TopLeft, TopRight, BottomLeft, BottomRight
};

// Options of View::animate.
enum AnimationOption : unsigned {
    AnimationOptionNone = 0,
    AnimationOptionAllowUserInteraction = 1 << 1,
    AnimationOptionBeginFromCurrentState = 1 << 2,
    AnimationOptionRepeat = 1 << 3,
    AnimationOptionAutoreverse = 1 << 4,
    AnimationOptionCurveEaseInOut = 0,
    AnimationOptionCurveEaseIn = 1 << 16,
    AnimationOptionCurveEaseOut = 2 << 16,
    AnimationOptionCurveLinear = 3 << 16,
};

class View : public QGraphicsObject {
    Q_OBJECT
public:
    explicit View(const QRectF &frame = QRectF());
    ~View() override;

    // ---- hierarchy ----
    View *superview() const { return superview_; }
    const QList<View *> &subviews() const { return subviews_; }
    void addSubview(View *view);
    void insertSubview(View *view, int index);
    void insertSubviewAbove(View *view, View *sibling);
    void insertSubviewBelow(View *view, View *sibling);
    void removeFromSuperview();
    void removeFromSuperviewAndDelete();
    void bringSubviewToFront(View *view);
    void sendSubviewToBack(View *view);
    void exchangeSubviewAtIndex(int index1, int index2);
    bool isDescendantOfView(const View *view) const;
    View *viewWithTag(int tag);
    Window *window() const;

    // ---- geometry ----
    QRectF frame() const;
    void setFrame(const QRectF &frame);
    QRectF bounds() const { return bounds_; }
    void setBounds(const QRectF &bounds);
    QPointF center() const { return center_; }
    void setCenter(const QPointF &center);
    QTransform transform() const { return transform_; }
    void setTransform(const QTransform &transform);
    // Frame helpers the screens use all the time.
    double x() const { return frame().x(); }
    double y() const { return frame().y(); }
    double width() const { return bounds_.width(); }
    double height() const { return bounds_.height(); }
    void setOrigin(const QPointF &origin);
    void setSize(const QSizeF &size);

    QPointF convertPointToView(const QPointF &point, const View *view) const;    // nullptr: window
    QPointF convertPointFromView(const QPointF &point, const View *view) const;
    QRectF convertRectToView(const QRectF &rect, const View *view) const;
    QRectF convertRectFromView(const QRectF &rect, const View *view) const;
    // The model transform from own coordinates to the superview's.
    QTransform transformToSuperview() const;
    QTransform transformToWindow() const;

    // ---- appearance ----
    QColor backgroundColor() const { return background_; }
    void setBackgroundColor(const QColor &color);
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    bool clipsToBounds() const { return clips_; }
    void setClipsToBounds(bool clips);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode);
    unsigned autoresizingMask() const { return autoresizing_; }
    void setAutoresizingMask(unsigned mask) { autoresizing_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }
    bool isUserInteractionEnabled() const { return interaction_; }
    void setUserInteractionEnabled(bool on) { interaction_ = on; }
    bool isMultipleTouchEnabled() const { return multipleTouch_; }
    void setMultipleTouchEnabled(bool on) { multipleTouch_ = on; }
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool on) { exclusiveTouch_ = on; }
    Layer *layer() { return &layer_; }
    const Layer *layer() const { return &layer_; }
    // Whether the view is on screen: in a window, and neither it nor an ancestor hidden.
    bool isShowing() const;

    // ---- layout and drawing ----
    void setNeedsLayout();
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    void setNeedsDisplay();
    virtual void drawRect(QPainter *painter, const QRectF &rect);
    virtual QSizeF sizeThatFits(const QSizeF &size) const;
    void sizeToFit();
    // Renders the view and its subviews (presentation values) into an image of the view's size.
    Image snapshot(double scale = 2.0) const;
    // Runs every pending layout of every view (windows do so before they draw or hit-test).
    static void flushLayouts();

    // ---- touches ----
    virtual View *hitTest(const QPointF &point);          // point in own coordinates
    virtual bool pointInside(const QPointF &point) const;
    // Default: handed to the next responder (the controller whose view this is, then the superview).
    virtual void touchesBegan(const Touch &touch);
    virtual void touchesMoved(const Touch &touch);
    virtual void touchesEnded(const Touch &touch);
    virtual void touchesCancelled(const Touch &touch);
    void addGestureRecognizer(GestureRecognizer *recognizer);   // the view takes ownership
    void removeGestureRecognizer(GestureRecognizer *recognizer);
    QList<GestureRecognizer *> gestureRecognizers() const;

    // ---- first responder ----
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    // Resigns the first responder inside this view (text fields end editing).
    bool endEditing(bool force);
    // Text inputs answer true: while one is first responder the keyboard is up.
    virtual bool showsKeyboard() const { return false; }
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}

    // The controller whose view this is (the next responder), or nullptr.
    ViewController *viewController() const;
    void setViewController(ViewController *c);

    // Hooks.
    virtual void willMoveToSuperview(View *) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(Window *) {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View *) {}
    virtual void willRemoveSubview(View *) {}

    // ---- animations ----
    static void animate(double duration, const std::function<void()> &animations,
                        std::function<void(bool finished)> completion = {});
    static void animate(double duration, double delay, unsigned options, const std::function<void()> &animations,
                        std::function<void(bool finished)> completion = {});
    // Tests: every animation (blocks, transitions, keyframes, pushes) completes at once.
    static void setAnimationsInstant(bool instant);
    static bool animationsInstant();
    static bool isAnimating();   // inside an animate block

    // ---- QGraphicsItem ----
    QRectF boundingRect() const override { return presBounds_; }
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // Presentation (what is on screen now; equals the model when nothing animates).
    QPointF presentationCenter() const { return presCenter_; }
    QRectF presentationBounds() const { return presBounds_; }
    QTransform presentationTransform() const { return presTransform_; }
    double presentationAlpha() const { return opacity(); }
    QColor presentationBackground() const { return presBackground_; }

    // Used by the animator and the layer.
    enum AnimProperty { PropCenter, PropBounds, PropTransform, PropAlpha, PropBackground, PropCount };
    void setPresentation(int property, const QVariant &value);
    QVariant presentationValue(int property) const;
    QVariant modelValue(int property) const;
    void setAnimationOwner(int property, Animator *owner);
    Animator *animationOwner(int property) const;
    void layerChanged();
    void renderTree(QPainter *painter) const;   // paints self and subviews at the painter's origin

protected:
    // Bounds of the model changed size; subviews with autoresizing masks follow.
    virtual void boundsSizeChanged(const QSizeF &oldSize);
    // Whether the view keeps its own drawing inside its rounded corners when it clips, so the
    // scene sets no clip path for it (a clip path makes every fill under it go span by span).
    virtual bool roundsOwnDrawing() const { return false; }
    void applyZOrder();
    // Called when a model property is set: inside an animate block records an animation, else
    // shows it at once.
    void modelChanged(int property, const QVariant &from);

private:
    friend class Window;
    void detach();
    void resizeSubviews(const QSizeF &oldSize);
    void propagateWindow(Window *oldWindow, Window *newWindow);
    void applyItemGeometry();

    View *superview_ = nullptr;
    QList<View *> subviews_;
    QPointF center_;
    QRectF bounds_;
    QTransform transform_;
    double alpha_ = 1.0;
    QColor background_ = Qt::transparent;
    QPointF presCenter_;
    QRectF presBounds_;
    QTransform presTransform_;
    QColor presBackground_ = Qt::transparent;
    bool hidden_ = false;
    bool clips_ = false;
    bool opaque_ = true;
    bool interaction_ = true;
    bool multipleTouch_ = false;
    bool exclusiveTouch_ = false;
    bool autoresizesSubviews_ = true;
    bool needsLayout_ = false;
    int tag_ = 0;
    unsigned autoresizing_ = AutoresizingNone;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    Layer layer_{this};
    QPointer<QObject> controller_;
    QList<GestureRecognizer *> recognizers_;
    QPointer<Animator> owners_[PropCount];
};

}  // namespace ui
