// The home tab's pictures: the banner and cover placeholders, the room marks (video, show,
// verified, lock), the live sign's three frames, the families tab's section band and create row, the my-room buttons in their two states, the find-friends pictures, the five
// colour strips of the live-user rows, the small gender signs and the blank note picture.

#include "Canvas2x.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <functional>

namespace {

QString g_homeDir;
const QColor kAccent(186, 49, 172);   // the home page's segment colour

void saveHome(const QString &name, QSizeF points, const std::function<void(QPainter &)> &paint, bool jpeg = false) {
    if (jpeg)
        Canvas2x::save(g_homeDir + "/" + name + "@2x.jpg", points, paint, Qt::white, "JPEG", 90);
    else
        Canvas2x::save(g_homeDir + "/" + name + "@2x.png", points, paint);
}

// A rounded tag with a word on it.
void tag(const QString &name, const QColor &colour, const QString &word) {
    saveHome(name, {32, 16}, [&](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(0.5, 0.5, 31, 15), 4, 4);
        p.setFont(Canvas2x::font(10, true));
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 32, 16), Qt::AlignCenter, word);
    });
}

// A face outline with a plus (find friends), in a box of `size` points.
void findFriend(const QString &name, double size, const QColor &colour) {
    saveHome(name, {size, size}, [&](QPainter &p) {
        const double s = size / 40.0;
        p.scale(s, s);
        p.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(16, 14), 7, 7);
        p.drawArc(QRectF(4, 24, 24, 20), 0, 180 * 16);
        p.drawLine(QPointF(31, 14), QPointF(31, 26));
        p.drawLine(QPointF(25, 20), QPointF(37, 20));
    });
}

}  // namespace

void drawHomeImages(const QString &imagesDir) {
    g_homeDir = imagesDir + "/home";
    QDir().mkpath(g_homeDir);

    saveHome("mainpage_default_banner", {320, 44}, [](QPainter &p) {
        QLinearGradient g(0, 0, 320, 0);
        g.setColorAt(0, QColor(233, 84, 107));
        g.setColorAt(1, kAccent);
        p.fillRect(QRectF(0, 0, 320, 44), g);
        p.setFont(Canvas2x::font(16, true));
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 320, 44), Qt::AlignCenter, QStringLiteral("Sonvela"));
    }, true);
    // The cover of a room or post whose picture has not come yet: a soft ground with a note.
    saveHome("mainpage_default_room", {155, 90}, [](QPainter &p) {
        p.fillRect(QRectF(0, 0, 155, 90), QColor(226, 224, 232));
        p.setPen(QPen(QColor(196, 190, 206), 3, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(QColor(196, 190, 206));
        p.drawEllipse(QPointF(70, 58), 7, 5);
        p.drawLine(QPointF(76, 57), QPointF(76, 30));
        p.drawLine(QPointF(76, 30), QPointF(88, 35));
    });
    tag("mainpage_video", QColor(60, 150, 230), QStringLiteral("视频"));
    tag("mainpage_show", QColor(233, 84, 107), QStringLiteral("秀场"));
    saveHome("mainpage_auth", {16, 16}, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(250, 170, 30));
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setFont(Canvas2x::font(10, true));
        p.setPen(Qt::white);
        p.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, QStringLiteral("V"));
    });
    saveHome("mainpage_lock", {12, 14}, [](QPainter &p) {
        p.setPen(QPen(QColor(150, 150, 150), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(3, 1, 6, 8), 0, 180 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(150, 150, 150));
        p.drawRoundedRect(QRectF(1.5, 6, 9, 7), 1.5, 1.5);
    });
    // The my-room button: "我的房间" once the user has a room, "开房间" before.
    for (const auto &[name, word] : {std::pair{"mainpage_myShow", "我的房间"}, std::pair{"mainpage_openShow", "开房间"},
                                     std::pair{"roomList_myShow", "我的房间"}, std::pair{"roomList_openShow", "开房间"}})
        saveHome(name, {56, 28}, [word = QString::fromUtf8(word)](QPainter &p) {
            p.setPen(QPen(kAccent, 1.2));
            p.setBrush(QColor(255, 255, 255, 230));
            p.drawRoundedRect(QRectF(1, 3, 54, 22), 11, 11);
            p.setFont(Canvas2x::font(11, true));
            p.setPen(kAccent);
            p.drawText(QRectF(1, 3, 54, 22), Qt::AlignCenter, word);
        });
    findFriend("mainpage_find_friend", 100, QColor(190, 180, 200));
    findFriend("mainpage_find_friend_small", 24, kAccent);
    const struct {
        const char *name;
        QColor colour;
    } strips[] = {{"findSong_red", QColor(233, 84, 107)},   {"findSong_yellow", QColor(250, 190, 40)},
                  {"findSong_blue", QColor(60, 150, 230)},  {"findSong_green", QColor(80, 190, 110)},
                  {"findSong_purple", QColor(150, 90, 200)}};
    for (const auto &s : strips)
        saveHome(s.name, {6, 82}, [c = s.colour](QPainter &p) { p.fillRect(QRectF(0, 0, 6, 82), c); });
    for (const auto &[name, colour, male] : {std::tuple{"weibo_male_small", QColor(60, 150, 230), true},
                                             std::tuple{"weibo_female_small", QColor(233, 84, 140), false}})
        saveHome(name, {12, 12}, [c = colour, m = male](QPainter &p) {
            p.setPen(QPen(c, 1.5, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(5, 7), 3.5, 3.5);
            if (m) {
                p.drawLine(QPointF(7.5, 4.5), QPointF(11, 1));
                p.drawLine(QPointF(8, 1), QPointF(11, 1));
                p.drawLine(QPointF(11, 1), QPointF(11, 4));
            } else {
                p.drawLine(QPointF(5, 10.5), QPointF(5, 12));
            }
        });
    // The live sign of a room on air: one, two, three rising bars, shown one after another.
    for (int frame = 1; frame <= 3; ++frame)
        saveHome(QStringLiteral("roomList_online_%1").arg(frame), {20, 14}, [frame](QPainter &p) {
            p.setPen(Qt::NoPen);
            for (int bar = 0; bar < 3; ++bar) {
                p.setBrush(bar < frame ? QColor(233, 84, 107) : QColor(233, 84, 107, 60));
                const double h = 5 + bar * 4;
                p.drawRoundedRect(QRectF(2 + bar * 6, 14 - h, 4, h), 1, 1);
            }
        });
    // The families tab: a soft lilac band under each section title, and the create row's ground
    // (a dashed outline the "+  create" text sits on).
    saveHome("family_section", {320, 30}, [](QPainter &p) {
        QLinearGradient g(0, 0, 0, 30);
        g.setColorAt(0, QColor(246, 241, 248));
        g.setColorAt(1, QColor(235, 226, 240));
        p.fillRect(QRectF(0, 0, 320, 30), g);
        p.setPen(QPen(QColor(220, 206, 228), 1));
        p.drawLine(QPointF(0, 29.5), QPointF(320, 29.5));
    });
    saveHome("family_create", {320, 58}, [](QPainter &p) {
        p.fillRect(QRectF(0, 0, 320, 58), QColor(250, 248, 252));
        p.setPen(QPen(QColor(200, 180, 210), 1.2, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(10.5, 8.5, 299, 41), 8, 8);
    });
    saveHome("blank", {80, 80}, [](QPainter &p) {
        p.setPen(QPen(QColor(200, 196, 208), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(14, 18, 52, 44), 8, 8);
        p.drawLine(QPointF(26, 34), QPointF(54, 34));
        p.drawLine(QPointF(26, 46), QPointF(46, 46));
    });
}
