/*
 * Builds singer records by value from a tab-separated line or from a JSON object.
 */
#include "Singer.h"

#include <QStringList>

Singer Singer::singerFromString(const QString &text) {
    Singer s;
    const QStringList parts = text.split(QLatin1Char('\t'));
    // A third part, as in "Ann\tA\tx", makes the line unusable and leaves the fields unset.
    if (parts.size() == 2) {
        s.name = parts.at(0);
        s.character = parts.at(1);
    }
    return s;
}

Singer Singer::singerFromJson(const fnd::Value &d) {
    Singer s;
    s.name = d.QVMStringForKey("singer");
    s.character = d.QVMStringForKey("index");
    s.numSong = d.QVMStringForKey("count");
    s.image = d.QVMStringForKey("image");
    return s;
}
