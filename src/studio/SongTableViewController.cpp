#include "SongTableViewController.h"

SongTableViewController::SongTableViewController(QObject *parent) : PlaceholderScreen(QStringLiteral("SongTableViewController"), parent) {}
