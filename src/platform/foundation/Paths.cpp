/*
 * Works out the app's home and resources folders on first request and keeps each answer for later
 * calls. The subfolder functions go through home(), so asking for one of them also creates the
 * folder tree. One mutex guards both kept paths; an empty string means not yet worked out, and a
 * setter replaces the kept path for the calls that follow.
 */
#include "Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <mutex>

#ifndef SV_BUNDLE_DIR
#define SV_BUNDLE_DIR ""
#endif

namespace fnd::paths {
namespace {

std::mutex g_mutex;
QString g_home;
QString g_bundle;

void makeTree(const QString &home) {
    QDir d;
    for (const char *sub : {"Documents", "Library/Caches", "Library/Preferences", "tmp"})
        d.mkpath(home + "/" + sub);
}

QString defaultHome() {
    // A relative override is tied to the working directory at this moment: "data" with the program
    // in /srv gives /srv/data. XDG_DATA_HOME=/x gives /x/sonvela.
    QString env = qEnvironmentVariable("SONVELA_HOME");
    if (!env.isEmpty())
        return QDir(env).absolutePath();
    QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (xdg.isEmpty())
        xdg = QDir::homePath() + "/.local/share";
    return xdg + "/sonvela";
}

QString defaultBundle() {
    QString env = qEnvironmentVariable("SONVELA_BUNDLE");
    if (!env.isEmpty())
        return QDir(env).absolutePath();
    if (QCoreApplication::instance()) {
        QString beside = QCoreApplication::applicationDirPath() + "/../share/sonvela/resources";
        // The folder counts as the resources only if it holds Info.plist; otherwise the
        // compiled-in path is used.
        if (QFileInfo(beside + "/Info.plist").exists())
            return QDir(beside).absolutePath();
    }
    return QString::fromUtf8(SV_BUNDLE_DIR);
}

}  // namespace

QString home() {
    std::lock_guard lock(g_mutex);
    if (g_home.isEmpty()) {
        g_home = defaultHome();
        makeTree(g_home);
    }
    return g_home;
}

void setHome(const QString &dir) {
    std::lock_guard lock(g_mutex);
    g_home = QDir(dir).absolutePath();
    makeTree(g_home);
}

QString documents() { return home() + "/Documents"; }
QString caches() { return home() + "/Library/Caches"; }
QString preferences() { return home() + "/Library/Preferences"; }
QString tmp() { return home() + "/tmp"; }

QString bundle() {
    std::lock_guard lock(g_mutex);
    if (g_bundle.isEmpty())
        g_bundle = defaultBundle();
    return g_bundle;
}

void setBundle(const QString &dir) {
    std::lock_guard lock(g_mutex);
    g_bundle = QDir(dir).absolutePath();
}

QString bundleFile(const QString &name) { return bundle() + "/" + name; }

}  // namespace fnd::paths
