#pragma once
// A list of channels; nothing in the app creates one.

#include "RequestObj.h"

#include <vector>

class Channel;

class ChannelList : public RequestObj {
    Q_OBJECT
public:
    explicit ChannelList(QObject *parent = nullptr) : RequestObj(parent) {}
    // A list for that address: empty, untitled.
    explicit ChannelList(const QUrl &url, QObject *parent = nullptr) : RequestObj(parent) { initWithURL(url); }
    QString title;
    std::vector<Channel *> channels;
    void refresh() { channels.clear(); }
};
