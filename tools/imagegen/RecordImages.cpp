// The recording screen's pictures: play and pause buttons, the count-down digits, the progress
// and volume tracks, the effect buttons, the share icons and the default covers. Flat shapes of
// our own, drawn at scale 2 into images/record/.

#include "Canvas2x.h"

#include <QDir>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <functional>

namespace {

// Shared by the whole file: drawRecordImages sets it to the record folder before anything is
// drawn, and save puts it in front of each name. cover, shareIcon and drawRecordStateImages take
// no folder of their own, so they may run only after that assignment.
QString g_dir;
const QColor kPink(255, 127, 244);
const QColor kAccent(233, 84, 107);

// `name` is the full file name with "@2x" and extension, unlike shareIcon's, which gets them
// added. `format` is separate from the extension, so a caller writing a .jpg must also pass "JPG",
// in capitals, as the comparison is exact. JPEG has no alpha channel, hence the opaque black
// ground and quality 90; PNG keeps a transparent ground and passes -1, Qt's default quality.
void save(const QString &name, QSizeF points, const std::function<void(QPainter &)> &paint, const char *format = "PNG") {
    const bool jpeg = QByteArray(format) == "JPG";
    Canvas2x::save(g_dir + "/" + name, points, paint, jpeg ? QColor(Qt::black) : QColor(Qt::transparent), format,
                   jpeg ? 90 : -1);
}

QFont font(double px, bool bold = true) { return Canvas2x::font(px, bold); }

// The disc stays 2 points inside the picture's edge, so side 64 gives a disc 60 across. It leaves
// the painter without a pen and with `fill` as its brush: playGlyph and pauseGlyph rely on the
// missing pen, and outlines drawn afterwards must first clear the brush.
void circleButton(QPainter &p, double side, const QColor &fill) {
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(2, 2, side - 4, side - 4));
}

// Sets only the brush, so the caller must have switched the pen off or the triangle gets an
// outline. Corners are fractions of the side: at 64 it runs from x 25.6 to 46.1 and from y 19.2 to
// 44.8. Its centre of mass lies at (0.40 + 0.72 + 0.40) / 3, about 0.507 of the side, so it looks
// centred although its box sits to the right.
void playGlyph(QPainter &p, double side) {
    QPainterPath tri;
    tri.moveTo(side * 0.40, side * 0.30);
    tri.lineTo(side * 0.72, side * 0.50);
    tri.lineTo(side * 0.40, side * 0.70);
    tri.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(tri);
}

// Needs the pen off, as playGlyph does. The bars take 0.35 to 0.45 and 0.55 to 0.65 of the side,
// mirrored about the middle; at 64 each is 6.4 wide with a gap of 6.4. The corner radius is a
// fixed 2 points and doesn't grow with the side.
void pauseGlyph(QPainter &p, double side) {
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(side * 0.35, side * 0.30, side * 0.10, side * 0.40), 2, 2);
    p.drawRoundedRect(QRectF(side * 0.55, side * 0.30, side * 0.10, side * 0.40), 2, 2);
}

// The gradient fills the whole square, so the black ground that save gives a JPEG doesn't show
// through.
void cover(const QString &name) {
    save(name, {320, 320}, [](QPainter &p) {
        QLinearGradient g(0, 0, 320, 320);
        g.setColorAt(0, QColor(60, 40, 90));
        g.setColorAt(1, QColor(200, 70, 120));
        p.fillRect(QRectF(0, 0, 320, 320), g);
        p.setPen(QPen(QColor(255, 255, 255, 150), 10));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(160, 160), 90, 90);
        p.setBrush(QColor(255, 255, 255, 150));
        // The ring's 10-point pen is still set, so the hub reaches 18 + 5 = 23 points from the
        // centre.
        p.drawEllipse(QPointF(160, 160), 18, 18);
    }, "JPG");
}

void shareIcon(const QString &name, const QColor &c, const QString &mark) {
    save(name + "@2x.png", {57, 57}, [&](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(0, 0, 57, 57), 12, 12);
        p.setPen(Qt::white);
        // Marks of one or two UTF-16 units, such as "QQ" or "新浪", get 20 pixels; a longer one
        // drops to 13 to fit the 57-point square.
        p.setFont(font(mark.size() > 2 ? 13 : 20));
        p.drawText(QRectF(0, 0, 57, 57), Qt::AlignCenter, mark);
    });
}


// The older recording room's and the preview's smaller pictures: the room's backdrop, the
// blinking "REC" mark over the camera picture, the progress slider's dot and tracks, the state
// marks (recording, playing, stopped), the play button, the cover tip under the slider's flag
// and the share page's done button.
void drawRecordStateImages() {
    // The glow's gradient and its ellipse share the centre and the radius of 200. The colour
    // reaches alpha 0 just at the ellipse's edge, so no rim shows; change the two together.
    save("DareVizozu_background@2x.jpg", {320, 568}, [](QPainter &p) {
        QLinearGradient g(0, 0, 0, 568);
        g.setColorAt(0, QColor(42, 30, 58));
        g.setColorAt(0.6, QColor(26, 20, 36));
        g.setColorAt(1, QColor(16, 12, 22));
        p.fillRect(QRectF(0, 0, 320, 568), g);
        p.setPen(Qt::NoPen);
        QRadialGradient glow(QPointF(160, 180), 200);
        glow.setColorAt(0, QColor(233, 84, 107, 70));
        glow.setColorAt(1, QColor(233, 84, 107, 0));
        p.setBrush(glow);
        p.drawEllipse(QPointF(160, 180), 200, 200);
    }, "JPG");
    // The numbers run against the loop: lit 0 writes "rec2" with the dim dot, lit 1 writes "rec1"
    // with the bright one. Everything but the dot is the same, so swapping the two pictures blinks
    // the dot alone.
    for (int lit = 0; lit < 2; ++lit)
        save(QStringLiteral("DareVizozu_rec%1@2x.png").arg(lit ? 1 : 2), {48, 17}, [lit](QPainter &p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 110));
            p.drawRoundedRect(QRectF(0, 0, 48, 17), 8.5, 8.5);
            p.setBrush(lit ? QColor(240, 40, 50) : QColor(120, 40, 45));
            p.drawEllipse(QPointF(9, 8.5), 4, 4);
            p.setPen(Qt::white);
            p.setFont(font(11));
            p.drawText(QRectF(16, 0, 30, 17), Qt::AlignCenter, QStringLiteral("REC"));
        });
    save("player_dot@2x.png", {20, 20}, [](QPainter &p) {
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(kPink);
        // The 2-point pen straddles the outline, so the 12-point circle comes out 14 across and
        // keeps 3 points clear on each side.
        p.drawEllipse(QRectF(4, 4, 12, 12));
    });
    // The tracks are as high as a slider's track (4 pt) and wide enough for a round end of 7 pt on
    // either side of the one-point middle that stretches: drawn at their own height, the bar fills
    // the track instead of shrinking to a hairline.
    save("player_min@2x.png", {15, 4}, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kPink);
        // The radius is half the bar's 3 points, which makes each end a half circle. player_max
        // repeats this shape exactly, so the two tracks coincide when laid over each other.
        p.drawRoundedRect(QRectF(0, 0.5, 15, 3), 1.5, 1.5);
    });
    save("player_max@2x.png", {15, 4}, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 90));
        p.drawRoundedRect(QRectF(0, 0.5, 15, 3), 1.5, 1.5);
    });
    save("DareVizozu_flash_recoding@2x.png", {24, 24}, [](QPainter &p) {
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(QColor(240, 40, 50));
        p.drawEllipse(QRectF(4, 4, 16, 16));
    });
    save("DareVizozu_Playing@2x.png", {24, 24}, [](QPainter &p) {
        circleButton(p, 24, QColor(80, 180, 90));
        p.setPen(Qt::NoPen);
        playGlyph(p, 24);
    });
    save("DareVizozu_Stoped@2x.png", {24, 24}, [](QPainter &p) {
        circleButton(p, 24, QColor(130, 130, 140));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8.5, 8.5, 7, 7));
    });
    save("DareVizozu_play_begin@2x.png", {60, 34}, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawRoundedRect(QRectF(1, 1, 58, 32), 6, 6);
        QPainterPath tri;
        tri.moveTo(25, 10);
        tri.lineTo(37, 17);
        tri.lineTo(25, 24);
        tri.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(tri);
    });
    save("DareVizozu_play_stop@2x.png", {60, 34}, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent.darker(115));
        p.drawRoundedRect(QRectF(1, 1, 58, 32), 6, 6);
        p.setBrush(Qt::white);
        // The square runs from 24 to 36 and from 11 to 23, which centres it on (30, 17), the
        // middle of the tag.
        p.drawRect(QRectF(24, 11, 12, 12));
    });
    // The tip hangs under the slider's new flag: its tail points up at the flag.
    save("DareVizozu_tips@2x.png", {92, 30}, [](QPainter &p) {
        QPainterPath box;
        box.addRoundedRect(QRectF(0.5, 6, 91, 23.5), 5, 5);
        QPainterPath tail;
        tail.moveTo(40, 6.5);
        tail.lineTo(46, 0.5);
        tail.lineTo(52, 6.5);
        tail.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 170));
        // The tail's base at y 6.5 reaches half a point into the box, which starts at 6. Joining
        // the paths first fills that overlap once; two separate fills with this translucent brush
        // would leave a darker strip there.
        p.drawPath(box.united(tail));
        p.setPen(Qt::white);
        p.setFont(font(12, false));
        // The text is centred in the box below y 6, not in the whole picture, so the tail doesn't
        // push it up.
        p.drawText(QRectF(0, 6, 92, 24), Qt::AlignCenter, QStringLiteral("已设为封面"));
    });
    for (int pressed = 0; pressed < 2; ++pressed)
        save(pressed ? "DareVizozu_shareWancheng_pressed@2x.png" : "DareVizozu_shareWancheng@2x.png", {51, 31}, [pressed](QPainter &p) {
            p.setPen(Qt::NoPen);
            p.setBrush(pressed ? kAccent.darker(125) : kAccent);
            p.drawRoundedRect(QRectF(1, 3, 49, 25), 5, 5);
            p.setPen(Qt::white);
            p.setFont(font(14));
            p.drawText(QRectF(1, 3, 49, 25), Qt::AlignCenter, QStringLiteral("完成"));
        });
}

}  // namespace

// Entry point for the recording pictures. The folder must be set and made before the first save;
// after that the pictures don't depend on each other's order.
void drawRecordImages(const QString &imagesDir) {
    g_dir = imagesDir + "/record";
    QDir().mkpath(g_dir);
    for (const QString &suffix : {QString(), QStringLiteral("1")}) {
        save("player_play" + suffix + "@2x.png", {64, 64}, [](QPainter &p) {
            circleButton(p, 64, kAccent);
            playGlyph(p, 64);
        });
        save("player_pause" + suffix + "@2x.png", {64, 64}, [](QPainter &p) {
            circleButton(p, 64, kAccent);
            pauseGlyph(p, 64);
        });
    }
    for (int i = 1; i <= 3; ++i)
        save(QStringLiteral("DareVizozu_time_%1@2x.png").arg(i), {120, 120}, [i](QPainter &p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 120));
            p.drawEllipse(QRectF(4, 4, 112, 112));
            p.setPen(QPen(kPink, 4));
            p.setBrush(Qt::NoBrush);
            // The 4-point pen adds 2 on either side of this 6 to 114 outline, so the ring's outer
            // edge falls at 4 and 116, flush with the dark disc.
            p.drawEllipse(QRectF(6, 6, 108, 108));
            p.setPen(Qt::white);
            p.setFont(font(72));
            p.drawText(QRectF(0, 0, 120, 120), Qt::AlignCenter, QString::number(i));
        });
    save("progress_thumb@2x.png", {20, 20}, [](QPainter &p) {
        p.setPen(QPen(kPink, 2));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(3, 3, 14, 14));
    });
    // A 4-point bar in the middle of a taller transparent picture: (20 - 4) / 2 = 8. bg_progress
    // has the same size and offset, so the filled part lies exactly over the track.
    save("progress_drawable@2x.png", {4, 20}, [](QPainter &p) { p.fillRect(QRectF(0, 8, 4, 4), kPink); });
    save("bg_progress@2x.png", {4, 20}, [](QPainter &p) { p.fillRect(QRectF(0, 8, 4, 4), QColor(255, 255, 255, 90)); });
    // The same centring for a 44-point height: (44 - 4) / 2 = 20. The "down" track must keep this
    // offset too.
    save("DareVizozu_yinxiao_progress_up@2x.png", {12, 44}, [](QPainter &p) { p.fillRect(QRectF(0, 20, 12, 4), kPink); });
    save("DareVizozu_yinxiao_progress_down@2x.png", {16, 44}, [](QPainter &p) {
        p.fillRect(QRectF(0, 20, 16, 4), QColor(255, 255, 255, 80));
    });
    save("DareVizozu_yinxiao_drag@2x.png", {24, 24}, [](QPainter &p) {
        p.setPen(QPen(kPink, 2));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(3, 3, 18, 18));
    });
    // Names here lack "@2x.png", which the loop adds. Pressing darkens the selected button but
    // makes the unselected one more opaque, from alpha 30 to 60.
    const struct {
        const char *name;
        QColor fill, border;
    } effects[] = {{"DareVizozu_yinxiao_select", kAccent, kPink},
                   {"DareVizozu_yinxiao_select_pressed", kAccent.darker(130), kPink},
                   {"DareVizozu_yinxiao_no_select", QColor(255, 255, 255, 30), QColor(255, 255, 255, 90)},
                   {"DareVizozu_yinxiao_no_select_pressed", QColor(255, 255, 255, 60), QColor(255, 255, 255, 120)}};
    for (const auto &e : effects)
        save(QString::fromLatin1(e.name) + "@2x.png", {56, 40}, [&e](QPainter &p) {
            p.setPen(QPen(e.border, 1));
            p.setBrush(e.fill);
            // Inset by 1 point so that the 1-point border, half of it outside the outline, isn't
            // clipped at the picture's edge.
            p.drawRoundedRect(QRectF(1, 1, 54, 38), 8, 8);
        });
    save("DareVizozu_retry@2x.png", {56, 56}, [](QPainter &p) {
        circleButton(p, 56, QColor(255, 255, 255, 40));
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. The arc
        // starts at 60 degrees and covers 280, ending at 340, which leaves an 80-degree gap on the
        // right.
        p.drawArc(QRectF(16, 16, 24, 24), 60 * 16, 280 * 16);
        QPainterPath head;
        head.moveTo(36, 12);
        head.lineTo(38, 21);
        head.lineTo(29, 19);
        // The head is an open path of two strokes beside the arc's start. It relies on the brush
        // cleared above, since Qt fills an open path as if it were closed.
        p.drawPath(head);
    });
    save("DareVizozu_finish@2x.png", {56, 56}, [](QPainter &p) {
        circleButton(p, 56, QColor(255, 255, 255, 40));
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(17, 29);
        tick.lineTo(25, 37);
        tick.lineTo(40, 20);
        // circleButton left its fill as the brush; without this line the open tick would be filled
        // as a triangle.
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    });
    save("DareVizozu_feedback@2x.png", {16, 16}, [](QPainter &p) {
        QPainterPath tri;
        tri.moveTo(3, 5);
        tri.lineTo(13, 5);
        tri.lineTo(8, 11);
        tri.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(tri);
    });
    save("DareVizozu_yinxiao@2x.png", {44, 44}, [](QPainter &p) {
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        // Three sliders at x 14, 22 and 30, centred on 22, with knobs at y 16, 22 and 28. The
        // 6-point step keeps neighbouring knobs apart: with the pen each is 8 across, as wide as
        // the columns' spacing.
        for (int i = 0; i < 3; ++i) {
            const double x = 14 + i * 8;
            p.drawLine(QPointF(x, 12), QPointF(x, 32));
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(x, 16 + i * 6), 3, 3);
        }
    });
    save("DareVizozu_record_bg@2x.png", {320, 568}, [](QPainter &p) {
        QLinearGradient g(0, 0, 0, 568);
        g.setColorAt(0, QColor(40, 28, 60));
        g.setColorAt(0.6, QColor(24, 22, 34));
        g.setColorAt(1, QColor(12, 12, 18));
        p.fillRect(QRectF(0, 0, 320, 568), g);
        QRadialGradient glow(QPointF(160, 200), 180);
        glow.setColorAt(0, QColor(233, 84, 107, 70));
        glow.setColorAt(1, QColor(233, 84, 107, 0));
        // Filling the whole rectangle is fine because a gradient keeps its last colour, here alpha
        // 0, beyond its radius. At the sides, 160 of 180 points out, about alpha 8 is left, so the
        // glow runs softly off the picture.
        p.fillRect(QRectF(0, 0, 320, 568), glow);
    });
    for (const char *name : {"DareVizozu_startVideo", "DareVizozu_startVideo_960"})
        save(QString::fromLatin1(name) + "@2x.png", {70, 60}, [](QPainter &p) {
            // The button is laid out for a side of 56, not the picture's 70 by 60, so it sits at
            // the top left with its centre at (28, 28). The white core uses that centre as well;
            // the extra room stays transparent.
            circleButton(p, 56, kAccent);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(19, 19, 18, 18));
        });
    save("DareVizozu_camera_switch@2x.png", {44, 44}, [](QPainter &p) {
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(9, 14, 26, 18), 4, 4);
        p.drawEllipse(QPointF(22, 23), 5, 5);
    });
    save("DareVizozu_capture@2x.png", {44, 44}, [](QPainter &p) {
        circleButton(p, 44, QColor(0, 0, 0, 120));
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(22, 22), 8, 8);
    });
    // Both names get the same 320-point square picture.
    cover("album_moren_iphone5@2x.jpg");
    cover("album_moren_iphone4@2x.jpg");
    shareIcon("share_Icon", QColor(80, 180, 60), QStringLiteral("微"));
    shareIcon("share_IconFriends", QColor(60, 150, 90), QStringLiteral("圈"));
    shareIcon("share_QQ", QColor(40, 140, 220), QStringLiteral("QQ"));
    shareIcon("share_SinaWeibo", QColor(220, 60, 50), QStringLiteral("新浪"));
    shareIcon("share_tencentWeibo", QColor(50, 120, 200), QStringLiteral("腾讯"));
    shareIcon("share_Sonvela", kAccent, QStringLiteral("唱"));
    drawRecordStateImages();
}
