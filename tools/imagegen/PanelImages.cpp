// The room panels' pictures: the row marks of the room user lists (more, admin, deputy, owner and
// member, each online or not), the user card's follow buttons, gender signs and verified mark; the
// live room's video switch (on and off) and its background.

#include "Canvas2x.h"

#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <functional>

namespace {

QString g_panelDir;

void savePanel(const QString &name, QSizeF points, const std::function<void(QPainter &)> &paint) {
    Canvas2x::save(g_panelDir + "/" + name + "@2x.png", points, paint);
}

// A round badge with one character, in colour when the person is in the room, grey otherwise.
void badge(const QString &name, const QColor &colour, const QString &word, bool online) {
    savePanel(name, {20, 20}, [&](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(online ? colour : QColor(190, 188, 196));
        p.drawEllipse(QRectF(1, 1, 18, 18));
        p.setPen(Qt::white);
        p.setFont(Canvas2x::font(11, true));
        p.drawText(QRectF(1, 1, 18, 18), Qt::AlignCenter, word);
    });
}

// A pill button with a title.
void pillButton(const QString &name, const QColor &fill, const QString &title) {
    savePanel(name, {50, 44}, [&](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(1, 1, 48, 42), 6, 6);
        p.setPen(Qt::white);
        p.setFont(Canvas2x::font(13, true));
        p.drawText(QRectF(1, 1, 48, 42), Qt::AlignCenter, title);
    });
}

}  // namespace

void drawPanelImages(const QString &imagesDir) {
    g_panelDir = imagesDir + "/panels";
    QDir().mkpath(g_panelDir);
    // "More": three dots.
    savePanel("roomList_more", {20, 20}, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(170, 160, 185));
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QRectF(3 + i * 5.5, 8.5, 3.4, 3.4));
    });
    const QColor owner(233, 84, 107), deputy(186, 49, 172), member(90, 150, 220);
    for (bool on : {true, false}) {
        badge(on ? "roomList_admin_online" : "roomList_admin_notonline", owner, QStringLiteral("主"), on);
        badge(on ? "roomlist_deputy_online" : "roomlist_deputy_unonline", deputy, QStringLiteral("副"), on);
        badge(on ? "roomList_owner_online" : "roomList_owner_notonline", owner, QStringLiteral("族"), on);
        badge(on ? "family_deputy_online" : "family_deputy_unonline", deputy, QStringLiteral("副"), on);
        badge(on ? "roomList_member_online" : "roomList_member_notonline", member, QStringLiteral("员"), on);
    }
    pillButton("BigHead_focus", QColor(186, 49, 172), QStringLiteral("关注"));
    pillButton("BigHead_cancelFocus", QColor(170, 165, 178), QStringLiteral("已关注"));
    // Gender signs: a circle with an arrow (male) or a cross (female).
    savePanel("userzone_male", {14, 14}, [](QPainter &p) {
        p.setPen(QPen(QColor(80, 150, 230), 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(1.5, 4.5, 8, 8));
        p.drawLine(QPointF(8.5, 5.5), QPointF(12.5, 1.5));
        p.drawLine(QPointF(9, 1.5), QPointF(12.5, 1.5));
        p.drawLine(QPointF(12.5, 1.5), QPointF(12.5, 5));
    });
    savePanel("userzone_female", {14, 14}, [](QPainter &p) {
        p.setPen(QPen(QColor(236, 88, 140), 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(3, 1, 8, 8));
        p.drawLine(QPointF(7, 9), QPointF(7, 13.5));
        p.drawLine(QPointF(4.5, 11.5), QPointF(9.5, 11.5));
    });
    // The verified mark: a red "V" seal.
    savePanel("userinfo_SonvelaAuth_Min", {16, 16}, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(0.751, 0.245, 0.207));
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath v;
        v.moveTo(4.5, 5);
        v.lineTo(8, 11.5);
        v.lineTo(11.5, 5);
        p.setBrush(Qt::NoBrush);
        p.drawPath(v);
    });
    // The room's video switch shows what plays, as a switch does: while the singer's video plays
    // ("VideoRoom_closeVideo", a tap closes it) a lit white camera on green; while it is off
    // ("VideoRoom_openVideo", a tap opens it) a dim grey camera struck through in red.
    for (bool playing : {true, false}) {
        savePanel(playing ? "VideoRoom_closeVideo" : "VideoRoom_openVideo", {32, 32}, [playing](QPainter &p) {
            p.setPen(playing ? QPen(Qt::white, 1.5) : Qt::NoPen);
            p.setBrush(playing ? QColor(46, 184, 114, 235) : QColor(0, 0, 0, 110));
            p.drawEllipse(QRectF(1.5, 1.5, 29, 29));
            p.setPen(Qt::NoPen);
            p.setBrush(playing ? QColor(Qt::white) : QColor(150, 150, 158));
            p.drawRoundedRect(QRectF(7, 11, 13, 10), 2, 2);
            QPainterPath lens;
            lens.moveTo(20, 16);
            lens.lineTo(26, 12);
            lens.lineTo(26, 20);
            lens.closeSubpath();
            p.drawPath(lens);
            if (!playing) {
                // A dark edge keeps the stroke apart from the camera under it.
                p.setPen(QPen(QColor(0, 0, 0, 150), 4.2, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(QPointF(8, 8), QPointF(24, 24));
                p.setPen(QPen(QColor(240, 70, 70), 2.4, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(QPointF(8, 8), QPointF(24, 24));
            }
        });
    }
    // The room's background behind the singing view: a dusk gradient with soft stage lights.
    Canvas2x::save(g_panelDir + "/VideoRoom_background@2x.jpg", {320, 568}, [](QPainter &p) {
        QLinearGradient g(0, 0, 0, 568);
        g.setColorAt(0, QColor(46, 28, 74));
        g.setColorAt(1, QColor(18, 14, 30));
        p.fillRect(QRectF(0, 0, 320, 568), g);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 4; ++i) {
            QRadialGradient light(QPointF(40 + i * 80, 60), 90);
            light.setColorAt(0, QColor(255, 190, 240, 60));
            light.setColorAt(1, QColor(255, 190, 240, 0));
            p.setBrush(light);
            p.drawEllipse(QPointF(40 + i * 80, 60), 90, 90);
        }
    }, Qt::black, "JPEG", 90);
}
