/*
 * Copies an owner record into plain fields; a "full" key replaces the nickname even when its text
 * is empty.
 */
#include "SocketUser.h"

void SocketUser::fillFromOwner(const fnd::Value &d) {
    face = d.QVMStringForKey("face");
    gender = int(d.integerForKey("gender"));
    name = d.QVMStringForKey("nickname");
    if (d.contains(QStringLiteral("full")))
        name = d.QVMStringForKey("full");
    uid = d.QVMStringForKey("uid");
    level = d.QVMStringForKey("level");
    levelName = d.QVMStringForKey("levelname");
    auth = d.QVMStringForKey("auth");
}
