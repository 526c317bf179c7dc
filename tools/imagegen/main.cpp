// Draws the bundle's pictures at scale 2 ("@2x") with QPainter: simple flat shapes of our own.
// Usage: sv_imagegen RESOURCES_DIR [looks|studio|tabbar|feed|zones|home|plaza|player|account|browser|gifts|findfriends]   (writes RESOURCES_DIR/images/... and
// the guide lists; with "looks" only the camera looks' textures and pictures, with "studio" only the
// studio's, with "tabbar" only the tab bar's; "sv_imagegen levelbadge FILE" draws the local
// server's level badge; "sv_imagegen desktopicon DIR" the desktop's icon in DIR/sonvela-N.png)

#include "Canvas2x.h"
#include "ServerPictures.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

void drawRecordImages(const QString &imagesDir);   // RecordImages.cpp
void drawComposerImages(const QString &imagesDir);   // ComposerImages.cpp
void drawTabBarImages(const QString &imagesDir);   // TabBarImages.cpp
void drawFeedImages(const QString &imagesDir);   // FeedImages.cpp
void drawHomeImages(const QString &imagesDir);   // HomeImages.cpp
void drawPlazaImages(const QString &imagesDir);   // PlazaImages.cpp
void drawPlayerImages(const QString &imagesDir);   // PlayerImages.cpp
void drawAccountImages(const QString &imagesDir);   // AccountImages.cpp
void drawBrowserImages(const QString &imagesDir);   // BrowserImages.cpp
void drawGiftImages(const QString &imagesDir);   // GiftImages.cpp
void drawFindFriendImages(const QString &imagesDir);   // FindFriendImages.cpp

namespace {

QString g_images;
const QColor kAccent(233, 84, 107);   // the app's pink-red
const QColor kInk(70, 70, 80);

// Paints in points on a canvas of twice the size.
// `opaque`: no alpha channel; `palette`: flat pictures stored with 256 colours.
void save(const QString &name, QSizeF points, const std::function<void(QPainter &)> &paint, bool opaque = false,
          const char *format = "PNG", int quality = -1, bool palette = false) {
    Canvas2x::save(g_images + "/" + name, points, paint, opaque ? QColor(Qt::white) : QColor(Qt::transparent), format,
                   quality, palette);
}

QFont font(double px, bool bold = false) { return Canvas2x::font(px, bold); }

// One glyph per tab, drawn in a 40-point box at (x, y).
void glyph(QPainter &p, int kind, QPointF o, const QColor &c) {
    p.save();
    p.translate(o);
    QPen pen(c, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case 0: {   // home: a house
        QPainterPath path;
        path.moveTo(6, 20);
        path.lineTo(20, 7);
        path.lineTo(34, 20);
        p.drawPath(path);
        p.drawRect(QRectF(11, 19, 18, 15));
        break;
    }
    case 1:   // messages: a speech bubble
        p.drawRoundedRect(QRectF(6, 8, 28, 19), 6, 6);
        p.drawLine(QPointF(14, 27), QPointF(11, 34));
        p.drawLine(QPointF(11, 34), QPointF(20, 27));
        break;
    case 2:   // friends: two heads
        p.drawEllipse(QPointF(15, 14), 5, 5);
        p.drawEllipse(QPointF(27, 15), 4, 4);
        p.drawArc(QRectF(6, 22, 18, 16), 0, 180 * 16);
        p.drawArc(QRectF(21, 23, 13, 12), 0, 180 * 16);
        break;
    case 3:   // own zone: one head
        p.drawEllipse(QPointF(20, 14), 6, 6);
        p.drawArc(QRectF(9, 23, 22, 18), 0, 180 * 16);
        break;
    case 4:   // plaza: a star
    {
        QPainterPath path;
        for (int i = 0; i < 10; ++i) {
            const double r = i % 2 ? 6.5 : 15;
            const double a = -M_PI / 2 + i * M_PI / 5;
            const QPointF pt(20 + r * std::cos(a), 21 + r * std::sin(a));
            i ? path.lineTo(pt) : path.moveTo(pt);
        }
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case 5:   // family: a flag on a pole
        p.drawLine(QPointF(11, 6), QPointF(11, 35));
        p.drawRect(QRectF(11, 7, 20, 13));
        break;
    }
    p.restore();
}

void microphone(QPainter &p, QPointF c, double s, const QColor &col) {
    p.save();
    p.setPen(QPen(col, 2.5 * s / 10, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(col);
    p.drawRoundedRect(QRectF(c.x() - 3 * s / 10, c.y() - 8 * s / 10, 6 * s / 10, 11 * s / 10), 3 * s / 10, 3 * s / 10);
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(c.x() - 6 * s / 10, c.y() - 4 * s / 10, 12 * s / 10, 10 * s / 10), 180 * 16, 180 * 16);
    p.drawLine(QPointF(c.x(), c.y() + 6 * s / 10), QPointF(c.x(), c.y() + 9 * s / 10));
    p.restore();
}

void drawAll() {
    // The screens' background: a soft vertical wash.
    save("default_bg@2x.png", {320, 568}, [](QPainter &p) {
        QLinearGradient g(0, 0, 0, 568);
        g.setColorAt(0, QColor(246, 244, 242));
        g.setColorAt(1, QColor(232, 229, 226));
        p.fillRect(QRectF(0, 0, 320, 568), g);
    }, true);

    // The six menu buttons (70 x 93): a round badge with the glyph, the tab's name below.
    const char *names[] = {"首页", "消息", "找朋友", "我的主页", "广场", "家族"};
    const QColor colours[] = {kAccent, QColor(90, 160, 230), QColor(100, 190, 120), QColor(240, 160, 60), QColor(160, 110, 220),
                              QColor(70, 180, 190)};
    for (int i = 0; i < 6; ++i) {
        save(QStringLiteral("tab_%1@2x.png").arg(i), {70, 93}, [&](QPainter &p) {
            p.setPen(Qt::NoPen);
            p.setBrush(colours[i]);
            p.drawEllipse(QRectF(5, 4, 60, 60));
            glyph(p, i, {15, 14}, Qt::white);
            p.setPen(Qt::white);
            p.setFont(font(14));
            p.drawText(QRectF(0, 68, 70, 22), Qt::AlignCenter, QString::fromUtf8(names[i]));
        });
    }
    // The menu's backdrop (a JPEG, as the screen asks for it).
    save("tab_bg@2x.jpg", {320, 568}, [](QPainter &p) {
        QLinearGradient g(0, 0, 0, 568);
        g.setColorAt(0, QColor(38, 36, 48));
        g.setColorAt(1, QColor(20, 18, 26));
        p.fillRect(QRectF(0, 0, 320, 568), g);
    }, true, "JPG", 80);
    save("tab_cancel@2x.png", {80, 80}, [](QPainter &p) {
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawEllipse(QRectF(22, 22, 36, 36));
        p.drawText(QRectF(22, 22, 36, 36), Qt::AlignCenter, QStringLiteral("?"));
    });
    save("tab_setting@2x.png", {80, 80}, [](QPainter &p) {
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawEllipse(QPointF(40, 40), 8, 8);
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            p.drawLine(QPointF(40 + 12 * std::cos(a), 40 + 12 * std::sin(a)), QPointF(40 + 17 * std::cos(a), 40 + 17 * std::sin(a)));
        }
    });

    // The floating bar (320 x 50) and its three 48-point buttons: menu, sing, player.
    save("maintab_bg@2x.png", {320, 50}, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 38, 50, 235));
        p.drawRect(QRectF(0, 0, 320, 50));
        p.setBrush(QColor(255, 255, 255, 40));
        p.drawRect(QRectF(0, 0, 320, 1));
    });
    for (int pressed = 0; pressed < 2; ++pressed) {
        const QString s = pressed ? QStringLiteral("_s") : QString();
        const QColor ring = pressed ? QColor(255, 255, 255) : QColor(220, 220, 230);
        save("maintab_menu" + s + "@2x.png", {48, 48}, [&](QPainter &p) {
            if (pressed) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(255, 255, 255, 50));
                p.drawEllipse(QRectF(2, 2, 44, 44));
            }
            p.setPen(QPen(ring, 3, Qt::SolidLine, Qt::RoundCap));
            for (int r = 0; r < 3; ++r)
                p.drawLine(QPointF(14, 16 + r * 8), QPointF(34, 16 + r * 8));
        });
        save("maintab_sing" + s + "@2x.png", {48, 48}, [&](QPainter &p) {
            p.setPen(Qt::NoPen);
            p.setBrush(pressed ? kAccent.darker(120) : kAccent);
            p.drawEllipse(QRectF(2, 2, 44, 44));
            microphone(p, {24, 24}, 14, Qt::white);
        });
        save("maintab_player" + s + "@2x.png", {48, 48}, [&](QPainter &p) {
            if (pressed) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(255, 255, 255, 50));
                p.drawEllipse(QRectF(2, 2, 44, 44));
            }
            p.setPen(QPen(ring, 2.5));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(10, 10, 28, 28));
            QPainterPath tri;
            tri.moveTo(20, 16);
            tri.lineTo(31, 24);
            tri.lineTo(20, 32);
            tri.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(ring);
            p.drawPath(tri);
        });
    }

    // The download button of the play-list rows: a rounded outline.
    save("findSong_botton@2x.png", {52, 29}, [](QPainter &p) {
        p.setPen(QPen(QColor(193, 127, 191), 1));
        p.setBrush(QColor(250, 246, 252));
        p.drawRoundedRect(QRectF(0.5, 0.5, 51, 28), 5, 5);
    });

    // The web page's close button and the guide's close button.
    save("player_close@2x.png", {44, 44}, [](QPainter &p) {
        p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(15, 15), QPointF(29, 29));
        p.drawLine(QPointF(29, 15), QPointF(15, 29));
    });
    for (int pressed = 0; pressed < 2; ++pressed) {
        save(pressed ? "guide_close_press@2x.png" : "guide_close@2x.png", {40, 40}, [&](QPainter &p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, pressed ? 160 : 100));
            p.drawEllipse(QRectF(8, 8, 24, 24));
            p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(15, 15), QPointF(25, 25));
            p.drawLine(QPointF(25, 15), QPointF(15, 25));
        });
    }

    // Guide pages of the studio (320 x 480 and the tall 320 x 568): what to do, in two steps.
    const char *pages[][2] = {{"选一首伴奏", "点歌台里搜索或挑选你想唱的歌"}, {"戴上耳机开唱", "跟着歌词演唱，唱完即可保存作品"}};
    for (int tall = 0; tall < 2; ++tall) {
        const double h = tall ? 568 : 480;
        for (int i = 0; i < 2; ++i) {
            save(QStringLiteral("guide_studio%1_%2@2x.png").arg(tall ? "_i5" : "").arg(i + 1), {320, h}, [&](QPainter &p) {
                p.fillRect(QRectF(0, 0, 320, h), QColor(30, 28, 38));
                p.setPen(Qt::NoPen);
                p.setBrush(kAccent);
                p.drawEllipse(QPointF(160, h * 0.36), 58, 58);
                if (i == 0)
                    glyph(p, 4, {140, h * 0.36 - 21}, Qt::white);
                else
                    microphone(p, {160, h * 0.36}, 36, Qt::white);
                p.setPen(Qt::white);
                p.setFont(font(24, true));
                p.drawText(QRectF(0, h * 0.36 + 80, 320, 34), Qt::AlignCenter, QString::fromUtf8(pages[i][0]));
                p.setPen(QColor(200, 200, 210));
                p.setFont(font(14));
                p.drawText(QRectF(20, h * 0.36 + 118, 280, 24), Qt::AlignCenter, QString::fromUtf8(pages[i][1]));
                for (int dot = 0; dot < 2; ++dot) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(dot == i ? Qt::white : QColor(255, 255, 255, 80));
                    p.drawEllipse(QPointF(152 + dot * 16, h - 40), 4, 4);
                }
            }, true, "PNG", -1, true);
        }
    }
}

}  // namespace

void drawLookTextures(const QString &images);   // LookTextures.cpp
void drawStudioImages(const QString &images);   // StudioImages.cpp
void drawZoneImages(const QString &images);     // ZoneImages.cpp
void drawPanelImages(const QString &images);    // PanelImages.cpp
void drawDesktopIcons(const QString &dir);       // BrowserImages.cpp

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: sv_imagegen RESOURCES_DIR\n");
        return 2;
    }
    // "levelbadge FILE": the local server's level badge fixture.
    if (argc > 2 && QByteArray(argv[1]) == "levelbadge") {
        drawLevelBadge(QString::fromLocal8Bit(argv[2]));
        return 0;
    }
    // "giftpicture FILE": the local server's picture of a gift it has none of.
    if (argc > 2 && QByteArray(argv[1]) == "giftpicture") {
        drawGiftPicture(QString::fromLocal8Bit(argv[2]), 0);
        return 0;
    }
    // "desktopicon DIR": the icon the desktop shows in its menus and launchers.
    if (argc > 2 && QByteArray(argv[1]) == "desktopicon") {
        drawDesktopIcons(QString::fromLocal8Bit(argv[2]));
        return 0;
    }
    g_images = QString::fromLocal8Bit(argv[1]) + "/images";
    QDir().mkpath(g_images);
    // "looks": only the camera looks' textures and pictures.
    if (argc > 2 && QByteArray(argv[2]) == "looks") {
        drawLookTextures(g_images);
        return 0;
    }
    // "studio": only the studio hub's and the song search's pictures.
    if (argc > 2 && QByteArray(argv[2]) == "studio") {
        drawStudioImages(g_images);
        return 0;
    }
    // "feed": only the message centre's and the post rows' pictures.
    if (argc > 2 && QByteArray(argv[2]) == "feed") {
        drawFeedImages(g_images);
        return 0;
    }
    // "zones": only the user zones' and the album viewer's pictures.
    if (argc > 2 && QByteArray(argv[2]) == "zones") {
        drawZoneImages(g_images);
        return 0;
    }
    // "panels": only the room panels' pictures.
    if (argc > 2 && QByteArray(argv[2]) == "panels") {
        drawPanelImages(g_images);
        return 0;
    }
    // "home": only the home tab's pictures.
    if (argc > 2 && QByteArray(argv[2]) == "home") {
        drawHomeImages(g_images);
        return 0;
    }
    // "plaza": only the plaza's and the picture grids' pictures.
    if (argc > 2 && QByteArray(argv[2]) == "plaza") {
        drawPlazaImages(g_images);
        return 0;
    }
    // "player", "account", "browser": only the player pages', the account screens' or the file
    // browser's and the app icon's pictures.
    if (argc > 2 && QByteArray(argv[2]) == "player") {
        drawPlayerImages(g_images);
        return 0;
    }
    if (argc > 2 && QByteArray(argv[2]) == "account") {
        drawAccountImages(g_images);
        return 0;
    }
    if (argc > 2 && QByteArray(argv[2]) == "browser") {
        drawBrowserImages(g_images);
        return 0;
    }
    // "gifts": only the live room's gift pictures.
    if (argc > 2 && QByteArray(argv[2]) == "gifts") {
        drawGiftImages(g_images);
        return 0;
    }
    if (argc > 2 && QByteArray(argv[2]) == "findfriends") {
        drawFindFriendImages(g_images);
        return 0;
    }
    // "tabbar": only the tab-button bar's pictures.
    if (argc > 2 && QByteArray(argv[2]) == "tabbar") {
        drawTabBarImages(g_images);
        return 0;
    }
    drawAll();
    drawTabBarImages(g_images);
    drawGiftImages(g_images);
    drawRecordImages(g_images);
    drawStudioImages(g_images);
    drawComposerImages(g_images);
    drawFeedImages(g_images);
    drawZoneImages(g_images);
    drawPanelImages(g_images);
    drawHomeImages(g_images);
    drawPlazaImages(g_images);
    drawPlayerImages(g_images);
    drawAccountImages(g_images);
    drawBrowserImages(g_images);
    drawFindFriendImages(g_images);
    // The guide lists name the pages per screen class, one list per screen height.
    for (int tall = 0; tall < 2; ++tall) {
        QFile list(QString::fromLocal8Bit(argv[1]) + (tall ? "/guide_i5.plist" : "/guide.plist"));
        if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 1;
        const QString sfx = tall ? QStringLiteral("_i5") : QString();
        list.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                  "<plist version=\"1.0\">\n<dict>\n\t<key>DareVizozuViewController</key>\n\t<array>\n"
                                  "\t\t<string>guide_studio%1_1</string>\n\t\t<string>guide_studio%1_2</string>\n\t</array>\n</dict>\n</plist>\n")
                       .arg(sfx)
                       .toUtf8());
    }
    return 0;
}
