/*
 * Constructs a placeholder screen under its own class name.
 */
#include "VideoLivingViewController.h"

VideoLivingViewController::VideoLivingViewController(QObject *parent) : PlaceholderScreen(QStringLiteral("VideoLivingViewController"), parent) {}
