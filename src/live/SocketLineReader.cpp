/*
 * Cuts a byte stream into lines: feed() hands complete, non-empty lines to onLine and keeps the
 * unfinished tail for the next call. After "a\n\nbc" it has delivered "a" and holds "bc".
 */
#include "SocketLineReader.h"

bool SocketLineReader::feed(QByteArrayView bytes, const std::function<void(QByteArrayView line)> &onLine) {
    data_.append(bytes.data(), bytes.size());
    const qsizetype last = data_.lastIndexOf('\n');
    if (last < scanned_) {   // still no line feed: only the length can be checked
        scanned_ = data_.size();
        if (data_.size() > max_) {
            clear();
            return false;
        }
        return true;
    }
    // Copied out first, so the views stay valid during onLine even if it calls clear().
    const QByteArray text = data_.left(last);
    data_.remove(0, last + 1);
    scanned_ = 0;
    // An overlong tail fails the call before any line is delivered.
    bool ok = data_.size() <= max_;
    for (qsizetype from = 0; ok && from <= text.size();) {
        qsizetype end = text.indexOf('\n', from);
        if (end < 0)
            end = text.size();
        if (end - from > max_)
            ok = false;
        else if (end > from)
            onLine(QByteArrayView(text.constData() + from, end - from));
        from = end + 1;
    }
    if (!ok)
        clear();
    return ok;
}

void SocketLineReader::clear() {
    data_.clear();
    scanned_ = 0;
}
