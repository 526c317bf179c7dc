/*
 * Names a message for the log by its address and text.
 */
#include "iVelumMessage.h"

QString iVelumMessage::description() const {
    return QString("<0x%1>: %2").arg(quintptr(this), 0, 16).arg(text_);
}
