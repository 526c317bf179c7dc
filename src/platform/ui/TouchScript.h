#pragma once
// ui::TouchScript: plays a plain-text script of touches on a window, as a person would: each tap
// finds what is on screen by the text it shows and touches it through the window's own hit test.
// The program runs one with `--script FILE`, so a test can take the real program through its
// screens and let it end normally.
//
// One step a line ('#' starts a comment line):
//   tap TEXT            a label, button or text field showing TEXT (an empty field: its
//                       placeholder) that a touch at its centre reaches
//   wait TEXT           until a label, button or text field showing TEXT is in view
//   type TEXT           TEXT typed into the field or text view being edited (the one a tap began
//                       editing)
//   typefile PATH       the same with the text of the file PATH, once it is there: what a person
//                       reads off the screen (a captcha's code) handed over by whoever runs it
//   tapimage NAME       a button or picture showing the bundle picture NAME ("tab_setting"), as tap
//   waitimage NAME      until a button or picture showing the picture NAME is in view
//   open NAME [SETUP]   the screen the program knows as NAME, opened through the program's opener
//                       (setOpener), with SETUP (a JSON object: a post, photos) handed to it when
//                       given; a program without one, or a name it cannot open, stops the script
//   tapat X Y           a tap at a window point (points)
//   drag X1 Y1 X2 Y2    a drag between two window points in ten moves, once a touch at the first
//                       reaches something that scrolls (not a toast laid over it)
//   scroll X1 Y1 X2 Y2  the same drag at once where a touch at the first reaches something that
//                       scrolls, and nothing where it does not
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

    // What `open NAME [SETUP]` calls with the rest of its line: true when the screen now shows (or
    // is on its way).
    void setOpener(std::function<bool(const QString &name)> opener) { opener_ = std::move(opener); }

    // The front-most showing view whose text is `text` (a label's text, a button's title, a text
    // field's text or, while empty, its placeholder), with its centre inside the window; `reachable`: only one that a touch at its centre reaches.
    static View *findShowing(Window *window, const QString &text, bool reachable = true);
    // The same for a button or picture view showing the bundle picture `imageName`.
    static View *findShowingImage(Window *window, const QString &imageName, bool reachable = true);

private:
    void step();
    bool runLine(const QString &line, bool *done);
    void fail(const QString &why);
    std::function<Window *()> window_;
    std::function<bool(const QString &)> opener_;
    QStringList lines_;
    int next_ = 0;
    double bound_;
    double waitedSince_ = -1;
    QTimer *timer_ = nullptr;
};

}  // namespace ui
