#pragma once
// What a player page hears from the views that let the user move the play position (the lyric
// view's drag-seek).

class QObject;

class PlayerUIEventDelegate {
public:
    virtual ~PlayerUIEventDelegate() = default;
    // The user chose a new position: `schedule` in seconds.
    virtual void onUIEventSeek(QObject * /*sender*/, double /*schedule*/) {}
};
