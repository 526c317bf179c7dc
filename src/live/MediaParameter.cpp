/*
 * Reads the settings as strings and assigns them unconditionally, so the defaults last only until
 * the first decode.
 */
#include "MediaParameter.h"

#include "Value.h"

void MediaParameter::decodeMediaParameter(const fnd::Value &d) {
    widthNum = d.QVMStringForKey(QStringLiteral("w"));
    heightNum = d.QVMStringForKey(QStringLiteral("h"));
    baudrate = d.QVMStringForKey(QStringLiteral("baudrate"));
    fps = d.QVMStringForKey(QStringLiteral("fps"));
    quality = d.QVMStringForKey(QStringLiteral("quality"));
}
