/*
 * Copies the four fields of a banzou object, overwriting what the record held before.
 */
#include "SocketBanzou.h"

#include "Value.h"

void SocketBanzou::decoderSocketBanzou(const fnd::Value &d) {
    bzid = d.QVMStringForKey(QStringLiteral("bzid"));
    name = d.QVMStringForKey(QStringLiteral("name"));
    singer = d.QVMStringForKey(QStringLiteral("singer"));
    bztime = float(d.floatForKey(QStringLiteral("bztime")));
}
