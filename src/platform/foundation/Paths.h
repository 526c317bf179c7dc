#pragma once
// Where the app keeps its files. The home folder is $SONVELA_HOME, or "sonvela" under the XDG
// data folder; it holds Documents/, Library/Caches/, Library/Preferences/ and tmp/, created on
// first use. The bundle is the resources/ folder: $SONVELA_BUNDLE, else the one installed beside
// the program, else the source tree's.

#include <QString>

namespace fnd::paths {

QString home();
QString documents();     // documentsDirectory
QString caches();        // cachesDirectory: Library/Caches
QString preferences();   // Library/Preferences
QString tmp();
QString bundle();
QString bundleFile(const QString &name);   // bundle() + "/" + name

// Tests and runs point the app somewhere else; creates the folders.
void setHome(const QString &dir);
void setBundle(const QString &dir);

}  // namespace fnd::paths
