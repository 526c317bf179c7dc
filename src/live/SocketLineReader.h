#pragma once
// Cuts the signalling server's byte stream into lines. Bytes after the last line feed wait for the
// next read; a line longer than the cap (with or without its line feed) is an error, after which
// the buffered bytes are dropped.

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

class SocketLineReader {
public:
    explicit SocketLineReader(qsizetype maxLine) : max_(maxLine) {}

    // Hands every complete non-empty line to `onLine`, in order. False when a line is over the cap.
    bool feed(QByteArrayView bytes, const std::function<void(QByteArrayView line)> &onLine);
    void clear();
    qsizetype pending() const { return data_.size(); }

private:
    QByteArray data_;
    qsizetype scanned_ = 0;   // bytes of data_ known to hold no line feed
    qsizetype max_;
};
