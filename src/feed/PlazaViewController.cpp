/*
 * Names a placeholder screen and gives it its displayed title.
 */
#include "PlazaViewController.h"

PlazaViewController::PlazaViewController(QObject *parent) : PlaceholderScreen(QStringLiteral("PlazaViewController"), parent) {
    setTitle(QStringLiteral("广场"));
}
