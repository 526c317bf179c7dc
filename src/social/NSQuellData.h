#pragma once
// One chat bubble as the chat hands it to the bubble table: its text, time (seconds since 1970),
// side (0 own, right; 1 the other party's, left), the face beside it and the sender's uid that a
// tap on the face opens. Bubbles are shared by pointer, so a tap names the very bubble shown even
// when two bubbles carry the same time.

#include <QString>

#include <memory>

class NSQuellData {
public:
    NSQuellData() = default;
    NSQuellData(const QString &text, double date, int type, const QString &face)
        : text(text), date(date), type(type), faceImageViewURL(face) {}
    static std::shared_ptr<NSQuellData> dataWithText(const QString &text, double date, int type, const QString &face) {
        return std::make_shared<NSQuellData>(text, date, type, face);
    }

    QString text;
    double date = 0;
    int type = 0;
    QString faceImageViewURL;
    QString customObj;
    // Set by the table on reload: one of the three newest bubbles.
    bool isScroll = false;
    QString imageURL;
};

using NSQuellDataPtr = std::shared_ptr<NSQuellData>;
