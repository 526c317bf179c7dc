#pragma once
// ui::TouchScript: plays a plain-text script of touches on a window, as a person would: each tap
// finds what is on screen by the text it shows and touches it through the window's own hit test.
// The program runs one with `--script FILE`, so a test can take the real program through its
// screens and let it end normally.
//
// One step a line ('#' starts a comment line):
//   tap TEXT            a label or button showing TEXT that a touch at its centre reaches
//   wait TEXT           until a label or button showing TEXT is in view
//   tapat X Y           a tap at a window point (points)
//   drag X1 Y1 X2 Y2    a drag between two window points in ten moves
//   shot PNG            a picture of the window
//   quit                ends the program as a quit from the desktop does
// A step that finds nothing within its time bound stops the script with a line on standard error
// naming the step, and the program ends with exit code 3. Animations finish at once while a script
// runs, so each step meets screens at rest; the only waits are for what the screens fetch.

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QTimer;

namespace ui {

class View;
class Window;

class TouchScript : public QObject {
    Q_OBJECT
public:
    // `window` is looked up when the first step runs (the app makes its window while launching).
    TouchScript(std::function<Window *()> window, const QStringList &lines, double stepBoundSeconds = 60);

    // Reads the script file; false (with a line on standard error) when it cannot be read.
    static bool load(const QString &path, QStringList *lines);

    void start();

    // The front-most showing view whose text is `text` (a label's text or a button's title),
    // with its centre inside the window; `reachable`: only one that a touch at its centre reaches.
    static View *findShowing(Window *window, const QString &text, bool reachable = true);

private:
    void step();
    bool runLine(const QString &line, bool *done);
    void fail(const QString &why);
    std::function<Window *()> window_;
    QStringList lines_;
    int next_ = 0;
    double bound_;
    double waitedSince_ = -1;
    QTimer *timer_ = nullptr;
};

}  // namespace ui
