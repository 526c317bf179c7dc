#pragma once
// XJLookFilter: the base of the colour looks. The camera picture arrives on input 0 and the
// look's textures on inputs 1, 2 and 3. Every look is per-pixel table work: when a texture
// arrives the look compiles it (with the others) into byte tables, and a frame is then only
// table look-ups. A texture that is missing or of the wrong shape leaves its step out.
//
// Texture shapes the looks read (drawn by tools/imagegen):
// - curve map, 256 x 3: row 0 maps red, row 1 green, row 2 blue (red channel of the texel);
//   a 256 x 1 map applies its one row to all three.
// - blend map, 256 x 256: the value at (x = picture value, y = overlay value), red channel.
// - vignette map, 256 x 256: the value at (x = picture value, y = distance from the centre,
//   0 at the centre to 255 at the corners), red channel.
// - gradient map, 256 x 1: a colour for each brightness.
// - grain texture, any size: stretched over the picture, red channel.

#include "ImageFilter.h"

#include <QSize>

#include <array>
#include <cstdint>
#include <vector>

class XJLookFilter : public ImageFilter {
public:
    XJLookFilter();

protected:
    using Curve = std::array<std::uint8_t, 256>;
    using Curves = std::array<Curve, 3>;
    // A 3 x 256 x 256 table: [channel][selector][value].
    using Table3 = std::vector<std::uint8_t>;

    static Curves identityCurves();
    // False when `texture` is not a curve map (the curves stay as they were).
    static bool readCurves(const QImage &texture, Curves *curves);
    // A 256 x 256 map as [y][x]; empty when the texture is not one.
    static std::vector<std::uint8_t> readTable(const QImage &texture);
    // A 256 x 1 gradient as 256 colours; false when it is not one.
    static bool readGradient(const QImage &texture, std::array<std::array<std::uint8_t, 3>, 256> *colours);
    static int luma(int r, int g, int b) { return (77 * r + 150 * g + 29 * b) >> 8; }

    // table3[c][s][v] = second[s][first[c][v]] (second empty: the curves alone).
    static Table3 combine(const Curves &first, const std::vector<std::uint8_t> &second);
    // table3[c][s][v] = curves[c][blend[s][v]] (blend empty: the curves alone).
    static Table3 combineBlendThenCurves(const std::vector<std::uint8_t> &blend, const Curves &curves);

    // The selector of each pixel for a picture of `size`: the distance from the centre (0..255).
    const std::vector<std::uint8_t> &radiusPlane(QSize size);
    // Input `index`'s texture stretched over `size`, red channel; empty without one.
    const std::vector<std::uint8_t> &grainPlane(int index, QSize size);

    // out = table3[c][selector[pixel]][in] for each channel.
    static QImage applyTable3(const QImage &frame, const Table3 &table, const std::vector<std::uint8_t> &selector);
    static QImage applyCurves(const QImage &frame, const Curves &curves);
    static QImage rgb888(const QImage &frame);

    void inputChanged(int index) override;
    // Rebuilds the look's tables from inputImage(1..3).
    virtual void compile() = 0;

private:
    QSize radiusSize_;
    std::vector<std::uint8_t> radius_;
    QSize grainSize_;
    qint64 grainKey_ = 0;
    std::vector<std::uint8_t> grain_;
};
