#pragma once
// "content.level.levelimg": the level badge of "lid", a gold tag reading "Lv" and the level
// (any "size" and "type" get the same picture). A missing or non-numeric lid gets the plain "Lv";
// a level past kMaxLevel reads kMaxLevel, so no request makes the server draw long text. Each
// badge is drawn once and kept.

#include "ApiArea.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>

namespace sv::dev {

class LevelArea : public ApiArea {
public:
    static constexpr int kMaxLevel = 999;

    const char *schema() const override { return ""; }
    void install(const Register &on) override;

    // The PNG of the badge of `lid` as the request sends it.
    QByteArray badge(const QString &lid);

private:
    QMutex mutex_;
    QHash<int, QByteArray> badges_;   // level (-1: the plain badge) -> its PNG
};

}  // namespace sv::dev
