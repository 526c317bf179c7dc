// The plaza's and the picture grids' pictures: the play mark on the plaza tiles, the block
// headers of the grids (top works, top singers, latest uploads), the tiles' default picture, the
// add-to-play-list corner in its two states, the chorus and invitation badges, the room lock and
// the small gender marks.

#include "Canvas2x.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <functional>

namespace {

QString g_plazaDir;
const QColor kAccent(233, 84, 107);

void savePlaza(const QString &name, QSizeF points, const std::function<void(QPainter &)> &paint) {
    Canvas2x::save(g_plazaDir + "/" + name + "@2x.png", points, paint);
}

// A round mark with a triangle pointing right.
void playMark(QPainter &p, QPointF c, double r, const QColor &ring) {
    p.setPen(QPen(ring, 2));
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawEllipse(c, r, r);
    QPainterPath tri;
    tri.moveTo(c.x() - r * 0.3, c.y() - r * 0.45);
    tri.lineTo(c.x() + r * 0.5, c.y());
    tri.lineTo(c.x() - r * 0.3, c.y() + r * 0.45);
    tri.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(tri);
}

// A block header: a coloured square with its name and a "全部" (show all) line.
void header(const QString &name, const QColor &colour, const QString &title) {
    savePlaza(name, {105, 105}, [&](QPainter &p) {
        QLinearGradient g(0, 0, 105, 105);
        g.setColorAt(0, colour.lighter(120));
        g.setColorAt(1, colour.darker(120));
        p.fillRect(QRectF(0, 0, 105, 105), g);
        p.setPen(Qt::white);
        p.setFont(Canvas2x::font(16, true));
        p.drawText(QRectF(6, 20, 93, 40), Qt::AlignCenter, title);
        p.setFont(Canvas2x::font(11, false));
        p.drawText(QRectF(6, 62, 93, 20), Qt::AlignCenter, QStringLiteral("查看全部 ›"));
    });
}

void badge(const QString &name, const QColor &colour, const QString &word) {
    savePlaza(name, {22, 22}, [&](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QRectF(1, 1, 20, 20));
        p.setPen(Qt::white);
        p.setFont(Canvas2x::font(11, true));
        p.drawText(QRectF(0, 0, 22, 22), Qt::AlignCenter, word);
    });
}

void gender(const QString &name, bool male, double size) {
    savePlaza(name, {size, size}, [=](QPainter &p) {
        const QColor c = male ? QColor(66, 150, 230) : QColor(236, 96, 150);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
        p.setPen(QPen(Qt::white, size / 12, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const double r = size * 0.2;
        const QPointF c0(size * 0.45, size * 0.55);
        p.drawEllipse(c0, r, r);
        if (male) {
            p.drawLine(QPointF(c0.x() + r * 0.7, c0.y() - r * 0.7), QPointF(size * 0.78, size * 0.22));
            p.drawLine(QPointF(size * 0.62, size * 0.22), QPointF(size * 0.78, size * 0.22));
            p.drawLine(QPointF(size * 0.78, size * 0.22), QPointF(size * 0.78, size * 0.38));
        } else {
            p.drawLine(QPointF(c0.x(), c0.y() - r), QPointF(c0.x(), size * 0.12));
            p.drawLine(QPointF(c0.x() - r * 0.7, size * 0.22), QPointF(c0.x() + r * 0.7, size * 0.22));
        }
    });
}

void addCorner(const QString &name, bool pressed) {
    savePlaza(name, {26, 26}, [=](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(pressed ? kAccent : QColor(0, 0, 0, 120));
        p.drawEllipse(QRectF(1, 1, 24, 24));
        p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(13, 7), QPointF(13, 19));
        p.drawLine(QPointF(7, 13), QPointF(19, 13));
    });
}

// A control of the older post page: a round mark with its word, brighter when pressed.
void detailMark(const QString &name, const QColor &colour, const QString &word, bool pressed) {
    savePlaza(name, {34, 34}, [&](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(pressed ? colour.lighter(130) : colour);
        p.drawEllipse(QRectF(1, 1, 32, 32));
        p.setPen(Qt::white);
        p.setFont(Canvas2x::font(13, true));
        p.drawText(QRectF(1, 1, 32, 32), Qt::AlignCenter, word);
    });
}

// The sing button of the older post page: a rounded tag with its word.
void singTag(const QString &name, const QColor &colour, const QString &word, bool pressed) {
    savePlaza(name, {64, 40}, [&](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(pressed ? colour.darker(125) : colour);
        p.drawRoundedRect(QRectF(1, 1, 62, 38), 10, 10);
        p.setPen(Qt::white);
        p.setFont(Canvas2x::font(14, true));
        p.drawText(QRectF(1, 1, 62, 38), Qt::AlignCenter, word);
    });
}

}  // namespace

void drawPlazaImages(const QString &imagesDir) {
    g_plazaDir = imagesDir + "/plaza";
    QDir().mkpath(g_plazaDir);

    savePlaza("plaza_playback", {40, 40}, [](QPainter &p) { playMark(p, QPointF(20, 20), 15, QColor(255, 255, 255, 220)); });
    header("mainpage_top_weibo", QColor(233, 84, 107), QStringLiteral("热门作品"));
    header("mainpage_top_user", QColor(120, 96, 214), QStringLiteral("人气歌手"));
    header("mainpage_latest_upload_weibo", QColor(46, 170, 150), QStringLiteral("最新上传"));
    header("mainpage_top_room", QColor(236, 140, 50), QStringLiteral("热门房间"));
    // The tiles' picture while theirs loads: a quaver on a light ground.
    savePlaza("bigimage_default", {105, 105}, [](QPainter &p) {
        p.fillRect(QRectF(0, 0, 105, 105), QColor(236, 234, 240));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 196, 210));
        p.drawEllipse(QRectF(38, 58, 16, 12));
        p.drawRect(QRectF(51, 30, 3.5, 34));
        p.drawRect(QRectF(51, 30, 16, 5));
    });
    addCorner("mainpage_add_to_play_list", false);
    addCorner("mainpage_add_to_play_list_pressed", true);
    badge("mainPage_hechang", QColor(236, 140, 50), QStringLiteral("合"));
    badge("mainPage_yaoqing", QColor(66, 150, 230), QStringLiteral("邀"));
    savePlaza("roomList_lock", {22, 22}, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 130));
        p.drawEllipse(QRectF(0, 0, 22, 22));
        p.setPen(QPen(Qt::white, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(7.5, 4.5, 7, 8), 0, 180 * 16);
        p.drawLine(QPointF(7.5, 8.5), QPointF(7.5, 10.5));
        p.drawLine(QPointF(14.5, 8.5), QPointF(14.5, 10.5));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(6, 10, 10, 7.5), 1.5, 1.5);
    });
    gender("mainpage_male", true, 18);
    gender("mainpage_female", false, 18);
    gender("mainpage_usergendermale", true, 12);
    gender("mainpage_usergenderfemale", false, 12);
    gender("wbdetail_male", true, 14);
    gender("wbdetail_female", false, 14);
    // The older post page's button that hides the post bubble: a cross on a dark round.
    savePlaza("wbdetail_hidder_back", {24, 24}, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 110));
        p.drawEllipse(QRectF(1, 1, 22, 22));
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(16, 16));
        p.drawLine(QPointF(16, 8), QPointF(8, 16));
    });
    // The older post page's follow, like, forward and comment marks (normal, pressed "_d"; the
    // follow mark also followed "_e") and its sing buttons.
    const struct {
        const char *name;
        QColor colour;
        const char *word;
    } marks[] = {{"wbdetail_focus", QColor(120, 96, 214), "关"},
                 {"wbdetail_favorite", kAccent, "赞"},
                 {"wbdetail_forward", QColor(46, 170, 150), "转"},
                 {"wbdetail_reply", QColor(66, 150, 230), "评"}};
    for (const auto &m : marks) {
        detailMark(QString::fromLatin1(m.name), m.colour, QString::fromUtf8(m.word), false);
        detailMark(QString::fromLatin1(m.name) + QStringLiteral("_d"), m.colour, QString::fromUtf8(m.word), true);
    }
    detailMark("wbdetail_focus_e", QColor(150, 150, 160), QStringLiteral("✓"), false);
    singTag("wbdetail_hechang", QColor(236, 140, 50), QStringLiteral("合唱"), false);
    singTag("wbdetail_hechang_pressed", QColor(236, 140, 50), QStringLiteral("合唱"), true);
    singTag("wbdetail_woyaochang", kAccent, QStringLiteral("我要唱"), false);
    singTag("wbdetail_woyaochang_pressed", kAccent, QStringLiteral("我要唱"), true);
    // The pictures a follow and a like send up over the page: a plus on a round mark, a heart.
    savePlaza("wbdetail_focus_animation", {53, 43}, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 96, 214));
        p.drawEllipse(QRectF(6, 1, 41, 41));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(24.5, 10, 4, 23), 2, 2);
        p.drawRoundedRect(QRectF(15, 19.5, 23, 4), 2, 2);
    });
    savePlaza("wbdetail_like_animation", {53, 43}, [](QPainter &p) {
        QPainterPath heart;
        heart.moveTo(26.5, 40);
        heart.cubicTo(4, 26, 2, 12, 10, 6);
        heart.cubicTo(17, 1, 24, 4, 26.5, 11);
        heart.cubicTo(29, 4, 36, 1, 43, 6);
        heart.cubicTo(51, 12, 49, 26, 26.5, 40);
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawPath(heart);
    });
    // Its play and pause button.
    savePlaza("play", {30, 30}, [](QPainter &p) { playMark(p, {15, 15}, 13, Qt::white); });
    savePlaza("pause", {30, 30}, [](QPainter &p) {
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(QColor(0, 0, 0, 90));
        p.drawEllipse(QPointF(15, 15), 13, 13);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(10, 9, 3.5, 12));
        p.drawRect(QRectF(16.5, 9, 3.5, 12));
    });
}
