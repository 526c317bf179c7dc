// The composer's pictures: the share boxes of each outside service in their four states
// (unchecked, checked, sent, failed) and the extra box's check mark.

#include "Canvas2x.h"

#include <QDir>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <functional>

namespace {

QString g_composerDir;

void saveComposer(const QString &name, QSizeF points, const std::function<void(QPainter &)> &paint) {
    Canvas2x::save(g_composerDir + "/" + name + "@2x.png", points, paint);
}

// A 30-point box with the service's mark: grey when unchecked, in its colour when checked, with
// a green tick when sent and a red cross when the share failed.
void shareBox(const QString &name, const QColor &colour, const QString &mark, int state) {
    saveComposer(name, {30, 30}, [&](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(state == 0 ? QColor(190, 190, 190) : colour);
        p.drawRoundedRect(QRectF(1, 1, 28, 28), 6, 6);
        QFont f(QStringLiteral("WenQuanYi Micro Hei"));
        f.setPixelSize(mark.size() > 1 ? 11 : 15);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(1, 1, 28, 28), Qt::AlignCenter, mark);
        if (state < 2)
            return;
        p.setBrush(state == 2 ? QColor(46, 170, 80) : QColor(214, 48, 49));
        p.setPen(QPen(Qt::white, 1));
        p.drawEllipse(QRectF(17, 17, 12, 12));
        p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (state == 2) {
            QPainterPath tick;
            tick.moveTo(20, 23);
            tick.lineTo(22.5, 25.5);
            tick.lineTo(26, 20.5);
            p.setBrush(Qt::NoBrush);
            p.drawPath(tick);
        } else {
            p.drawLine(QPointF(20.5, 20.5), QPointF(25.5, 25.5));
            p.drawLine(QPointF(25.5, 20.5), QPointF(20.5, 25.5));
        }
    });
}

void checkbox(const QString &name, bool checked) {
    saveComposer(name, {20, 20}, [&](QPainter &p) {
        p.setPen(QPen(QColor(120, 120, 120), 1.5));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(2, 2, 16, 16), 3, 3);
        if (!checked)
            return;
        QPainterPath tick;
        tick.moveTo(5.5, 10);
        tick.lineTo(9, 13.5);
        tick.lineTo(15, 6);
        p.setPen(QPen(QColor(233, 84, 107), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    });
}

}  // namespace

void drawComposerImages(const QString &imagesDir) {
    g_composerDir = imagesDir;
    const char *suffixes[] = {"", "_pressed", "_pressed_success", "_pressed_error"};
    const struct {
        const char *base;
        QColor colour;
        const char *mark;
    } services[] = {
        {"sendWeibo_QQZone_Icon", QColor(250, 180, 30), "Qz"},
        {"sendWeibo_tencentWeiboIcon", QColor(40, 140, 220), "腾"},
        {"sendWeibo_sinaWeiboIcon", QColor(230, 22, 45), "新"},
        {"sendWeibo_WX_Icon", QColor(60, 180, 60), "微"},
    };
    for (const auto &s : services)
        for (int state = 0; state < 4; ++state)
            shareBox(QString::fromLatin1(s.base) + QLatin1String(suffixes[state]), s.colour, QString::fromUtf8(s.mark), state);
    // The QQ app and Renren boxes share their unchecked picture; the QQ app's box shows only
    // while checked, so it is Renren's.
    const QColor qq(18, 150, 219), renren(0, 93, 172);
    shareBox(QStringLiteral("sendWeibo_QQSSO_Icon"), renren, QStringLiteral("人"), 0);
    shareBox(QStringLiteral("sendWeibo_QQSSO_Icon_pressed"), qq, QStringLiteral("QQ"), 1);
    shareBox(QStringLiteral("sendWeibo_QQSSO_pressed"), renren, QStringLiteral("人"), 1);
    shareBox(QStringLiteral("sendWeibo_QQSSO_pressed_success"), renren, QStringLiteral("人"), 2);
    shareBox(QStringLiteral("sendWeibo_QQSSO_Icon_pressed_error"), renren, QStringLiteral("人"), 3);
    checkbox(QStringLiteral("checkbox"), false);
    checkbox(QStringLiteral("checkbox_selected"), true);
}
