// The account screens' pictures: the gender choice of the registration and profile screens in its
// two states, the profile screen's open/closed arrow, the account-binding rows' add and remove
// marks, the prompt the log-in cover shows anonymous users and the settings rows' icons. Flat shapes of our own, drawn at
// scale 2 into images/account/.

#include "Canvas2x.h"

#include <QDir>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

namespace {

QString g_accountDir;
const QColor kAccent(233, 84, 107);
const QColor kMale(80, 150, 230);

void saveAccount(const QString &name, QSizeF points, const std::function<void(QPainter &)> &paint) {
    Canvas2x::save(g_accountDir + "/" + name + "@2x.png", points, paint);
}

// One half of the 150 x 44 gender control, its title centred over it by the control: a rounded
// box with the gender's sign at its left, pale when chosen.
void genderHalf(const QString &name, bool male, bool selected) {
    saveAccount(name, {75, 44}, [=](QPainter &p) {
        const QColor c = male ? kMale : kAccent;
        p.setPen(QPen(selected ? c : QColor(210, 210, 218), 1));
        p.setBrush(selected ? QColor(c.red(), c.green(), c.blue(), 45) : QColor(Qt::white));
        p.drawRoundedRect(QRectF(2.5, 6.5, 70, 31), 6, 6);
        p.setPen(QPen(selected ? c : QColor(170, 170, 180), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(15, male ? 24 : 19), 4.5, 4.5);
        if (male) {
            p.drawLine(QPointF(18.5, 20.5), QPointF(22, 17));
            p.drawLine(QPointF(18.5, 17), QPointF(22, 17));
            p.drawLine(QPointF(22, 17), QPointF(22, 20.5));
        } else {
            p.drawLine(QPointF(15, 23.5), QPointF(15, 30));
            p.drawLine(QPointF(12, 27), QPointF(18, 27));
        }
    });
}

void chevron(const QString &name, bool up) {
    saveAccount(name, {16, 16}, [up](QPainter &p) {
        p.setPen(QPen(QColor(150, 150, 160), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const double y0 = up ? 10.5 : 5.5, y1 = up ? 5.5 : 10.5;
        p.drawLine(QPointF(3.5, y0), QPointF(8, y1));
        p.drawLine(QPointF(8, y1), QPointF(12.5, y0));
    });
}

// A settings row's 30-point icon: a tinted rounded square with a white glyph.
void settingIcon(const QString &name, const QColor &tint, const std::function<void(QPainter &)> &glyph) {
    saveAccount(name, {30, 30}, [&](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(QRectF(1, 1, 28, 28), 7, 7);
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        glyph(p);
    });
}

void person(QPainter &p) {
    p.drawEllipse(QPointF(15, 11), 4, 4);
    p.drawArc(QRectF(8, 17, 14, 12), 0, 180 * 16);
}

}  // namespace

void drawAccountImages(const QString &imagesDir) {
    g_accountDir = imagesDir + "/account";
    QDir().mkpath(g_accountDir);

    genderHalf("register2_female", false, false);
    genderHalf("register2_female_selected", false, true);
    genderHalf("register2_male", true, false);
    genderHalf("register2_male_selected", true, true);
    chevron("LoginView_up", true);
    chevron("LoginView_down", false);

    // The binding rows' 20-point mark: a green plus to bind, a grey minus to unbind.
    for (int bound = 0; bound < 2; ++bound)
        saveAccount(bound ? "AccountBound_cancel" : "AccountBound_add", {20, 20}, [bound](QPainter &p) {
            p.setPen(Qt::NoPen);
            p.setBrush(bound ? QColor(170, 170, 180) : QColor(90, 180, 100));
            p.drawEllipse(QRectF(1, 1, 18, 18));
            p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(6, 10), QPointF(14, 10));
            if (!bound)
                p.drawLine(QPointF(10, 6), QPointF(10, 14));
        });

    // The log-in cover's prompt, centred at its natural size over the screen.
    saveAccount("tishiDenglu", {220, 150}, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 235));
        p.drawRoundedRect(QRectF(0.5, 0.5, 219, 149), 12, 12);
        p.setBrush(kAccent);
        p.drawEllipse(QPointF(110, 46), 26, 26);
        p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(110, 40), 7, 7);
        p.drawArc(QRectF(98, 50, 24, 18), 0, 180 * 16);
        p.setPen(QColor(70, 70, 80));
        p.setFont(Canvas2x::font(16, true));
        p.drawText(QRectF(0, 82, 220, 26), Qt::AlignCenter, QStringLiteral("登录后查看"));
        p.setPen(QColor(140, 140, 150));
        p.setFont(Canvas2x::font(12, false));
        p.drawText(QRectF(0, 108, 220, 22), Qt::AlignCenter, QStringLiteral("点击这里登录或注册"));
    });

    settingIcon("setting_login", kAccent, person);
    settingIcon("setting_account", QColor(90, 150, 230), person);
    settingIcon("setting_video", QColor(150, 90, 210), [](QPainter &p) {
        p.drawRoundedRect(QRectF(7, 10, 12, 10), 2, 2);
        p.drawLine(QPointF(19, 13), QPointF(24, 10));
        p.drawLine(QPointF(24, 10), QPointF(24, 20));
        p.drawLine(QPointF(24, 20), QPointF(19, 17));
    });
    settingIcon("setting_clearCache", QColor(230, 140, 50), [](QPainter &p) {
        p.drawLine(QPointF(8, 10), QPointF(22, 10));
        p.drawLine(QPointF(13, 10), QPointF(13, 7.5));
        p.drawLine(QPointF(13, 7.5), QPointF(17, 7.5));
        p.drawLine(QPointF(17, 7.5), QPointF(17, 10));
        p.drawRoundedRect(QRectF(10, 10, 10, 13), 1.5, 1.5);
    });
    settingIcon("setting_about", QColor(60, 170, 160), [](QPainter &p) {
        p.drawPoint(QPointF(15, 9));
        p.drawLine(QPointF(15, 13), QPointF(15, 22));
    });
    settingIcon("setting_duty", QColor(120, 130, 150), [](QPainter &p) {
        p.drawRoundedRect(QRectF(9, 6, 12, 18), 2, 2);
        p.drawLine(QPointF(12, 11), QPointF(18, 11));
        p.drawLine(QPointF(12, 15), QPointF(18, 15));
        p.drawLine(QPointF(12, 19), QPointF(16, 19));
    });
    settingIcon("setting_score", QColor(240, 180, 40), [](QPainter &p) {
        QPainterPath star;
        for (int i = 0; i < 10; ++i) {
            const double r = i % 2 ? 3.5 : 8.5, a = -M_PI / 2 + i * M_PI / 5;
            const QPointF pt(15 + r * std::cos(a), 16 + r * std::sin(a));
            i ? star.lineTo(pt) : star.moveTo(pt);
        }
        star.closeSubpath();
        p.drawPath(star);
    });
    settingIcon("setting_suggest", QColor(100, 190, 120), [](QPainter &p) {
        p.drawRoundedRect(QRectF(7, 8, 16, 11), 3, 3);
        p.drawLine(QPointF(11, 19), QPointF(10, 23));
        p.drawLine(QPointF(10, 23), QPointF(15, 19));
    });
}
