/*
 * Supplies the player name that desktops read through the Identity property.
 */
#include "MprisRootAdaptor.h"

MprisRootAdaptor::MprisRootAdaptor(QObject *parent) : QDBusAbstractAdaptor(parent) {}

QString MprisRootAdaptor::identity() const { return QStringLiteral("Sonvela"); }
