// The camera looks' textures (images/XJ_Filters.bundle), their picker pictures, the picker's
// selection marker and the movie watermark. The looks read the textures as tables (see the
// camera's XJLookFilter): curve maps 256 x 3, blend and vignette maps 256 x 256, a gradient
// 256 x 1 and a grain picture.

#include <QDir>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

namespace {

using Fn = std::function<double(double)>;
// One tone curve per colour channel, each taking a level from 0 to 1. Results may stray a little
// outside that range, since byte() clamps them before they are stored.
struct Curves {
    Fn r, g, b;
};

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }
// Keeps 0, 0.5 and 1 in place, darkens below the middle and brightens above it: 0.25 gives 0.156.
// It does not clamp, so x must already lie in 0 to 1.
double smooth(double x) { return x * x * (3 - 2 * x); }
// Between the straight line (k 0) and a smooth S (k 1).
double scurve(double x, double k) { return x + (smooth(x) - x) * k; }
// Lifts the black to `lift` and brings the white to `top`.
double fade(double x, double lift, double top) { return lift + (top - lift) * x; }

const Curves kAmaro{[](double x) { return fade(scurve(std::pow(x, 0.92), 0.25), 0.07, 1.0); },
                    [](double x) { return fade(scurve(std::pow(x, 0.97), 0.2), 0.05, 0.97); },
                    [](double x) { return fade(scurve(x, 0.15), 0.13, 0.88); }};
const Curves kRise{[](double x) { return fade(std::pow(x, 0.78), 0.05, 1.0); },
                   [](double x) { return fade(std::pow(x, 0.9), 0.03, 0.95); },
                   [](double x) { return fade(std::pow(x, 1.08), 0.06, 0.80); }};
// Red goes through the S twice, so its contrast is the strongest of the three: 0.25 falls to about
// 0.166 and then to 0.129.
const Curves kLomo{[](double x) { return scurve(scurve(x, 0.9), 0.4); },
                   [](double x) { return scurve(x, 0.85); },
                   [](double x) { return fade(scurve(x, 0.7), 0.02, 0.88); }};
const Curves kValencia{[](double x) { return fade(std::pow(scurve(x, 0.2), 0.93), 0.09, 0.99); },
                       [](double x) { return fade(x, 0.06, 0.93); },
                       [](double x) { return fade(std::pow(x, 1.1), 0.08, 0.82); }};
const Curves kWalden{[](double x) { return fade(std::pow(x, 0.85), 0.10, 1.0); },
                     [](double x) { return fade(std::pow(x, 0.86), 0.12, 0.98); },
                     [](double x) { return fade(x, 0.22, 0.80); }};
const Fn kInkwell = [](double x) { return fade(scurve(std::pow(x, 1.05), 0.55), 0.03, 0.98); };

// An over of 0.5 returns base unchanged, 0 darkens it to its square and 1 brightens it. A base of
// 0.5 thus ranges from 0.25 to 0.75, while black and white stay put.
double softLight(double base, double over) { return (1 - 2 * over) * base * base + 2 * over * base; }
// Darkening of the corners: 1 in the middle, about 0.55 in the corners.
double vignette(double r) { return 1.0 - 0.45 * smooth(clamp01((r - 0.42) / 0.58)); }

// Colour for a brightness l, mixed linearly between stops that hold a position and then red, green
// and blue in 0 to 255. The positions must rise, as the first stop at or above l ends the segment.
// Halfway to the second stop, l = 0.275 gives about (125, 81, 64). An l above 1 gets the last
// stop's colour.
QColor gradientAt(double l) {
    static const std::array<std::array<double, 4>, 3> stops{{{0.0, 45, 22, 35}, {0.55, 205, 140, 92}, {1.0, 255, 242, 218}}};
    for (size_t i = 1; i < stops.size(); ++i)
        if (l <= stops[i][0]) {
            const double f = (l - stops[i - 1][0]) / (stops[i][0] - stops[i - 1][0]);
            auto mix = [&](int c) { return int(std::lround(stops[i - 1][c] + (stops[i][c] - stops[i - 1][c]) * f)); };
            return QColor(mix(1), mix(2), mix(3));
        }
    return QColor(255, 242, 218);
}

int byte(double x) { return int(std::lround(clamp01(x) * 255)); }

// A failed save is reported on stderr and the run goes on with the next picture. PNG is lossless,
// which the maps need because their pixels are numbers to look up.
void write(const QImage &img, const QString &path) {
    if (!img.save(path, "PNG"))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// Column i holds the result for input i / 255; row 0 is red's curve, row 1 green's and row 2
// blue's. The result is stored as a grey, so any channel of the pixel gives the same value.
void curveMap(const QString &dir, const char *name, const Curves &c) {
    QImage img(256, 3, QImage::Format_RGB888);
    for (int i = 0; i < 256; ++i) {
        const double x = i / 255.0;
        const int v[3] = {byte(c.r(x)), byte(c.g(x)), byte(c.b(x))};
        for (int row = 0; row < 3; ++row)
            img.setPixel(i, row, qRgb(v[row], v[row], v[row]));
    }
    write(img, dir + "/" + name + ".png");
}

// The column is the first argument of f and the row the second. In the vignette map, for example,
// the last pixel is 1 * 0.55, stored as 140.
void table(const QString &dir, const char *name, const std::function<double(double, double)> &f) {
    QImage img(256, 256, QImage::Format_Grayscale8);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            img.scanLine(y)[x] = uchar(byte(f(x / 255.0, y / 255.0)));
    write(img, dir + "/" + name + ".png");
}

// A soft paper grain around the middle grey (no change under the soft-light blend).
void grain(const QString &dir) {
    const int n = 1024;
    // The fixed seed makes repeated runs of the same build give the same grain.
    std::mt19937 rng(2026);
    std::normal_distribution<double> noise(0, 1);
    std::vector<double> v(size_t(n) * n);
    for (double &x : v)
        x = noise(rng);
    // One light blur pass so the grain is a little soft.
    QImage img(n, n, QImage::Format_Grayscale8);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            double sum = 0;
            // Neighbours wrap round the edges, so column 0 also reads column 1023; adding n keeps
            // the remainder from going negative. The sums read v, not the image, so pixels already
            // written do not feed the blur.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    sum += v[size_t((y + dy + n) % n) * n + size_t((x + dx + n) % n)];
            const double fibre = 0.5 * std::sin(x * 0.031 + std::sin(y * 0.013) * 3.0);
            // A sum of nine unit normals has a deviation of 3, so dividing by 3 and multiplying by
            // 9 spreads the grain about 9 levels round 128. The fibre wave adds at most 2 either
            // way.
            img.scanLine(y)[x] = uchar(std::clamp(128.0 + sum / 3.0 * 9.0 + fibre * 4.0, 0.0, 255.0));
        }
    write(img, dir + "/blackboard1024.png");
}

// What a look does to one colour, for the picker pictures (grain left out).
enum class Look { Normal, Amaro, Rise, Lomo, Inkwell, Valencia, Walden };

// r is the distance from the middle, with 1 at the corners; just Lomo and Walden use it, after
// their curves. The curves are the same objects the maps are made from, so changing one changes
// both map and picker picture.
QRgb applyLook(Look look, QRgb c, double r) {
    const double x[3] = {qRed(c) / 255.0, qGreen(c) / 255.0, qBlue(c) / 255.0};
    auto curves = [&](const Curves &cv) { return std::array<double, 3>{cv.r(x[0]), cv.g(x[1]), cv.b(x[2])}; };
    std::array<double, 3> o{x[0], x[1], x[2]};
    switch (look) {
    case Look::Normal: o = {std::pow(x[0], 0.8), std::pow(x[1], 0.8), std::pow(x[2], 0.8)}; break;
    case Look::Amaro: o = curves(kAmaro); break;
    case Look::Rise: o = curves(kRise); break;
    case Look::Lomo: o = curves(kLomo); for (double &v : o) v *= vignette(r); break;
    case Look::Walden: o = curves(kWalden); for (double &v : o) v *= vignette(r); break;
    case Look::Inkwell: {
        // The brightness weights add up to 256, so white stays exactly 1 before the curve.
        const double l = kInkwell((77 * x[0] + 150 * x[1] + 29 * x[2]) / 256.0);
        o = {l, l, l};
        break;
    }
    case Look::Valencia: {
        // The order matters: the gradient is looked up by the brightness of the already curved
        // colour, then mixed in at 30 percent.
        o = curves(kValencia);
        const QColor t = gradientAt((77 * o[0] + 150 * o[1] + 29 * o[2]) / 256.0);
        o = {o[0] * 0.7 + t.redF() * 0.3, o[1] * 0.7 + t.greenF() * 0.3, o[2] * 0.7 + t.blueF() * 0.3};
        break;
    }
    }
    return qRgb(byte(o[0]), byte(o[1]), byte(o[2]));
}

// A small evening scene: sky, sun, hills and a singer with a microphone.
QImage scene(int w, int h) {
    // Everything is placed in fractions of w and h, and painted from back to front. The circles
    // take both radii from w, so they stay round in a picture that is not square.
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(96, 156, 214));
    sky.setColorAt(0.6, QColor(244, 190, 160));
    p.fillRect(img.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 226, 140));
    p.drawEllipse(QPointF(w * 0.72, h * 0.34), w * 0.13, w * 0.13);
    p.setBrush(QColor(84, 140, 92));
    QPainterPath hills;
    hills.moveTo(0, h * 0.62);
    hills.cubicTo(w * 0.3, h * 0.5, w * 0.6, h * 0.7, w, h * 0.58);
    hills.lineTo(w, h);
    hills.lineTo(0, h);
    p.drawPath(hills);
    p.setBrush(QColor(52, 44, 60));
    p.drawEllipse(QPointF(w * 0.34, h * 0.52), w * 0.09, w * 0.09);
    p.drawRoundedRect(QRectF(w * 0.2, h * 0.6, w * 0.28, h * 0.4), w * 0.1, w * 0.1);
    p.setBrush(QColor(230, 84, 107));
    p.drawEllipse(QPointF(w * 0.5, h * 0.6), w * 0.04, w * 0.04);
    return img;
}

void picker(const QString &images, const char *name, Look look, const char *label) {
    const int w = 120, h = 162;   // 60 x 81 points at scale 2
    QImage img = scene(w, h);
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0, corner = std::hypot(cx, cy);
    for (int y = 0; y < h; ++y) {
        // A row can be read as QRgb because scene() returns Format_RGB32, with 32 bits a pixel;
        // another format there would break this cast.
        QRgb *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = applyLook(look, row[x], std::hypot(x - cx, y - cy) / corner);
    }
    // Painting starts after the look has been applied, so the dark strip and the label keep their
    // own colours.
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(0, h - 36, w, 36), QColor(0, 0, 0, 120));
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(22);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, h - 36, w, 36), Qt::AlignCenter, QString::fromUtf8(label));
    p.end();
    write(img, images + "/" + name + "@2x.png");
}

void marker(const QString &images) {
    QImage img(130, 130, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(233, 84, 107), 6));
    p.setBrush(Qt::NoBrush);
    // The 6 pixel pen is centred on this outline and covers 1 to 7 pixels from each side, so it is
    // not cut off at the edge.
    p.drawRoundedRect(QRectF(4, 4, 122, 122), 14, 14);
    p.end();
    write(img, images + "/filterSelect@2x.png");
}

// The watermark over the whole 480 x 480 movie: a small mark in the lower right corner.
void watermark(const QString &images) {
    QImage img(480, 480, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Ends at 468 both ways, leaving 12 pixels to the right and below. The corner radius of 16 is
    // half the height, which makes the ends round.
    const QRectF badge(326, 436, 142, 32);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawRoundedRect(badge, 16, 16);
    // A note glyph and the name, in translucent white.
    const QColor ink(255, 255, 255, 210);
    p.setBrush(ink);
    p.drawEllipse(QPointF(344, 458), 6, 5);
    p.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(349.5, 458), QPointF(349.5, 443));
    p.drawLine(QPointF(349.5, 443), QPointF(357, 447));
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(19);
    f.setBold(true);
    p.setFont(f);
    p.setPen(ink);
    p.drawText(QRectF(362, 436, 100, 32), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Sonvela"));
    p.end();
    write(img, images + "/videowaterprint.png");
}

}  // namespace

// Needs a running QGuiApplication, since the picker pictures and the watermark draw text. The
// bundle folder is made first, and with it its parent, into which the other pictures go.
void drawLookTextures(const QString &images) {
    const QString dir = images + "/XJ_Filters.bundle";
    QDir().mkpath(dir);
    curveMap(dir, "amaroMap", kAmaro);
    curveMap(dir, "riseMap", kRise);
    curveMap(dir, "lomoMap", kLomo);
    curveMap(dir, "valenciaMap", kValencia);
    curveMap(dir, "waldenMap", kWalden);
    {
        // One row is enough here, as this look turns the colour into a single brightness before
        // its curve.
        QImage ink(256, 1, QImage::Format_RGB888);
        for (int i = 0; i < 256; ++i) {
            const int v = byte(kInkwell(i / 255.0));
            ink.setPixel(i, 0, qRgb(v, v, v));
        }
        write(ink, dir + "/inkwellMap.png");
        QImage gradient(256, 1, QImage::Format_RGB888);
        for (int i = 0; i < 256; ++i)
            gradient.setPixel(i, 0, gradientAt(i / 255.0).rgb());
        write(gradient, dir + "/valenciaGradientMap.png");
    }
    // Rows near the middle leave the base almost unchanged, which is why the grain is centred on
    // 128.
    table(dir, "overlayMap", [](double base, double over) { return softLight(base, over); });
    table(dir, "vignetteMap", [](double value, double r) { return value * vignette(r); });
    grain(dir);
    picker(images, "filter_nomal", Look::Normal, "原图");
    picker(images, "filter_liunian", Look::Amaro, "流年");
    picker(images, "filter_sunset", Look::Rise, "日落");
    picker(images, "filter_lomo", Look::Lomo, "LOMO");
    picker(images, "filter_white", Look::Inkwell, "黑白");
    picker(images, "filter_huaijiu", Look::Valencia, "怀旧");
    picker(images, "filter_jiaopian", Look::Walden, "胶片");
    marker(images);
    watermark(images);
}
