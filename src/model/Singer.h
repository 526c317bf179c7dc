#pragma once
// One singer of the singer index.

#include "Value.h"

#include <QString>

class Singer {
public:
    QString name;
    QString character;   // index letter
    QString numSong;
    QString image;

    // "name\tA": a name, a tab and an index letter; anything else gives an empty singer.
    static Singer singerFromString(const QString &text);
    // {"singer", "index", "count", "image"}.
    static Singer singerFromJson(const fnd::Value &d);
};
