#include "IpodMusicViewController.h"

IpodMusicViewController::IpodMusicViewController(QObject *parent) : PlaceholderScreen(QStringLiteral("IpodMusicViewController"), parent) {}
