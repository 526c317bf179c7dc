#pragma once
// PlayerPictures: the bundle pictures the player container, its player page and the post detail
// under it name as they open, and the sizes their full-screen backgrounds are drawn at. The
// start-up warm-up reads these ahead; a test opens the pages cold and checks that they ask for
// nothing this list lacks.

#include <QList>
#include <QSize>
#include <QStringList>

class PlayerPictures {
public:
    static const QStringList &names();

    struct Background {
        QString name;
        QSize pixels;   // device pixels on the phone's screen
    };
    // The pictures drawn stretched over a whole view of the opened pages, with that view's size.
    static QList<Background> backgrounds();
};
