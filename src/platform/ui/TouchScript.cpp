#include "TouchScript.h"

#include "Button.h"
#include "ImageView.h"
#include "Label.h"
#include "ScrollView.h"
#include "TextField.h"
#include "TextView.h"
#include "Window.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>

namespace ui {

namespace {

// What a view shows that a step can name: a label's text, a button's title, a field's text (its
// placeholder while empty); or, for the image steps, the bundle picture a button or picture view
// shows.
QString shownText(View *v) {
    if (auto *label = qobject_cast<Label *>(v))
        return label->text();
    if (auto *button = qobject_cast<Button *>(v))
        return button->currentTitle();
    if (auto *field = qobject_cast<TextField *>(v))
        return field->text().isEmpty() ? field->placeholder() : field->text();
    return {};
}

bool showsImage(View *v, const QString &name) {
    if (auto *button = qobject_cast<Button *>(v))
        return button->currentImage().name() == name || button->currentBackgroundImage().name() == name;
    if (auto *picture = qobject_cast<ImageView *>(v))
        return picture->image().name() == name;
    return false;
}

using Match = bool (*)(View *, const QString &);

bool showsText(View *v, const QString &text) { return shownText(v) == text; }

// Front to back: the last subview is drawn over the ones before it.
View *findIn(View *v, Window *window, Match matches, const QString &what, bool reachable) {
    if (v->isHidden() || v->alpha() <= 0.01)
        return nullptr;
    const QList<View *> subviews = v->subviews();
    for (int i = int(subviews.size()) - 1; i >= 0; --i)
        if (View *found = findIn(subviews[i], window, matches, what, reachable))
            return found;
    if (!matches(v, what) || !v->isShowing())
        return nullptr;
    const QPointF centre = v->convertPointToView(v->bounds().center(), nullptr);
    if (!window->bounds().contains(centre))
        return nullptr;
    if (!reachable)
        return v;
    // What a touch there reaches: the view, a part of it, or what holds it (a button's title) —
    // not something laid over it, nor a neighbour.
    View *hit = window->hitTest(centre);
    return hit && (hit == v || hit->isDescendantOfView(v) || v->isDescendantOfView(hit)) ? v : nullptr;
}

View *findShowingMatch(Window *window, Match matches, const QString &what, bool reachable) {
    if (!window)
        return nullptr;
    View::flushLayouts();
    return findIn(window, window, matches, what, reachable);
}

bool inScrollView(View *v) {
    for (; v; v = v->superview())
        if (qobject_cast<ScrollView *>(v))
            return true;
    return false;
}

double now() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

void tap(Window *window, const QPointF &p) {
    window->touchDown(p);
    window->touchUp(p);
}

}  // namespace

TouchScript::TouchScript(std::function<Window *()> window, const QStringList &lines, double stepBoundSeconds)
    : window_(std::move(window)), lines_(lines), bound_(stepBoundSeconds) {}

bool TouchScript::load(const QString &path, QStringList *lines) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "script: cannot read %s\n", qPrintable(path));
        return false;
    }
    *lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    return true;
}

View *TouchScript::findShowing(Window *window, const QString &text, bool reachable) {
    return findShowingMatch(window, showsText, text, reachable);
}

View *TouchScript::findShowingImage(Window *window, const QString &imageName, bool reachable) {
    return findShowingMatch(window, showsImage, imageName, reachable);
}

void TouchScript::start() {
    View::setAnimationsInstant(true);
    timer_ = new QTimer(this);
    timer_->setInterval(50);
    connect(timer_, &QTimer::timeout, this, &TouchScript::step);
    timer_->start();
}

void TouchScript::step() {
    while (next_ < lines_.size()) {
        const QString line = lines_[next_].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            ++next_;
            continue;
        }
        if (waitedSince_ < 0)
            waitedSince_ = now();
        bool done = false;
        if (!runLine(line, &done))
            return;   // failed: the script is over
        if (!done) {
            if (now() - waitedSince_ > bound_)
                fail(QStringLiteral("found nothing in %1 s").arg(bound_));
            return;   // the next tick tries again
        }
        std::fprintf(stderr, "script: %d: %s\n", next_ + 1, qPrintable(line));
        waitedSince_ = -1;
        ++next_;
        return;   // one step a tick: what it started gets the event loop before the next
    }
    timer_->stop();
}

bool TouchScript::runLine(const QString &line, bool *done) {
    const int space = int(line.indexOf(QLatin1Char(' ')));
    const QString verb = space < 0 ? line : line.left(space);
    const QString rest = space < 0 ? QString() : line.mid(space + 1).trimmed();
    const QStringList numbers = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    Window *window = window_();
    if (verb == QLatin1String("quit")) {
        timer_->stop();
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        *done = true;
        return true;
    }
    if (!window)
        return true;   // not yet
    const bool byImage = verb == QLatin1String("tapimage") || verb == QLatin1String("waitimage");
    if (byImage || verb == QLatin1String("tap") || verb == QLatin1String("wait")) {
        const bool touch = verb.startsWith(QLatin1String("tap"));
        View *v = byImage ? findShowingImage(window, rest, touch) : findShowing(window, rest, touch);
        if (v && touch)
            tap(window, v->convertPointToView(v->bounds().center(), nullptr));
        *done = v != nullptr;
        return true;
    }
    if ((verb == QLatin1String("type") || verb == QLatin1String("typefile")) && !rest.isEmpty()) {
        // As the keyboard's input method hands text to the field: through its own editor, so
        // the field's length limit and its delegate's checks apply.
        QWidget *editor = nullptr;
        if (auto *field = qobject_cast<TextField *>(window->firstResponder()))
            editor = field->lineEdit();
        else if (auto *lines = qobject_cast<TextView *>(window->firstResponder()))
            editor = lines->editor();
        if (!editor)
            return true;   // not yet: the tap's editing has not begun
        QString text = rest;
        if (verb == QLatin1String("typefile")) {
            QFile file(rest);
            text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
            if (text.isEmpty())
                return true;   // not there yet
        }
        QInputMethodEvent typed;
        typed.setCommitString(text);
        QCoreApplication::sendEvent(editor, &typed);
        *done = true;
        return true;
    }
    if (verb == QLatin1String("open") && !rest.isEmpty()) {
        if (!opener_ || !opener_(rest)) {
            fail(QStringLiteral("cannot open it"));
            return false;
        }
        *done = true;
        return true;
    }
    if (verb == QLatin1String("tapat") && numbers.size() == 2) {
        tap(window, QPointF(numbers[0].toDouble(), numbers[1].toDouble()));
        *done = true;
        return true;
    }
    if (verb == QLatin1String("shot") && !rest.isEmpty()) {
        View::flushLayouts();
        *done = window->saveScreenshot(rest);
        return true;
    }
    const bool scrollIfAny = verb == QLatin1String("scroll");
    if ((verb == QLatin1String("drag") || scrollIfAny) && numbers.size() == 4) {
        const QPointF from(numbers[0].toDouble(), numbers[1].toDouble()), to(numbers[2].toDouble(), numbers[3].toDouble());
        // A swipe is on something that scrolls. While a touch there reaches something else (a
        // toast or sheet laid over it for a while) a person waits for it to go, and so does this;
        // `scroll` is a swipe over whatever screen shows, and where nothing scrolls it is none.
        View::flushLayouts();
        if (!inScrollView(window->hitTest(from))) {
            *done = scrollIfAny;
            return true;
        }
        window->touchDown(from);
        for (int i = 1; i <= 10; ++i)
            window->touchMove(from + (to - from) * (i / 10.0));
        window->touchUp(to);
        *done = true;
        return true;
    }
    fail(QStringLiteral("not a step"));
    return false;
}

void TouchScript::fail(const QString &why) {
    timer_->stop();
    std::fprintf(stderr, "script: %d: \"%s\": %s\n", next_ + 1, qPrintable(lines_.value(next_).trimmed()), qPrintable(why));
    QCoreApplication::exit(3);
}

}  // namespace ui
