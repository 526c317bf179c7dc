/*
 * Turns picked image bytes into a bounded JPEG, checking the size before decoding pixels. Each
 * failure returns an empty array and, if asked, a text for the user.
 */
#include "CoverPicture.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

QByteArray CoverPicture::jpegFromPicked(const QByteArray &picked, QString *error) {
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return QByteArray();
    };
    if (picked.isEmpty())
        return fail(QStringLiteral("图片为空，请重新选择"));
    QBuffer in;
    in.setData(picked);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid())
        return fail(QStringLiteral("无法识别的图片，请重新选择"));
    // Tested on the announced size, so an oversized picture is refused before its pixels take
    // memory.
    if (size.width() > kMaxDecodedSide || size.height() > kMaxDecodedSide)
        return fail(QStringLiteral("图片太大，请重新选择"));
    const QSize scaled = size.scaled(kMaxCoverSide, kMaxCoverSide, Qt::KeepAspectRatio);
    // scaled() would also enlarge a small picture, so the result is applied only when it shrinks.
    if (scaled.width() < size.width())
        reader.setScaledSize(scaled);
    const QImage image = reader.read();
    if (image.isNull())
        return fail(QStringLiteral("无法识别的图片，请重新选择"));
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    // JPEG has no alpha channel, hence the opaque format.
    if (!image.convertToFormat(QImage::Format_RGB32).save(&out, "JPEG", 50))
        return fail(QStringLiteral("无法识别的图片，请重新选择"));
    return jpeg;
}
