/*
 * Holds one text; the toast queue shares these objects and compares their pointers, not their
 * texts, to tell which one is current.
 */
#pragma once
// One queued toast text.

#include <QString>

class iVelumMessage {
public:
    explicit iVelumMessage(const QString &text = {}) : text_(text) {}
    QString text() const { return text_; }
    void setText(const QString &t) { text_ = t; }
    QString description() const;

private:
    QString text_;
};
