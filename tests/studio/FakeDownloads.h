#pragma once
// An item downloader whose answers a test sets, for the row states that are hard to reach over
// the network (a transfer at 42%).

#include "ItemDownloads.h"

#include <QString>

struct FakeDownloads : ItemDownloads {
    bool local = false, paused = false, downloading = false;
    float progress = 0;
    int downloads = 0, removed = 0;
    QString file = QStringLiteral("/nonexistent/song.mp3");   // the local copy a test may make real

    QString localFile(Song &) override { return local ? file : QString(); }
    bool isDownloading(Song &) override { return downloading; }
    bool isPaused(Song &) override { return paused && !local; }
    float progressForItem(Song &) override { return progress; }
    void download(Song &, QObject *, ItemDownloadListener *) override { ++downloads; }
    void attach(Song &, QObject *, ItemDownloadListener *) override {}
    void unattachDelegate(ItemDownloadListener *) override {}
    void pause(Song &) override {}
    void removeItem(Song &) override { ++removed; }
};
