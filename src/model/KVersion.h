#pragma once
// The newest app version the server offers ("content.common.version_check"), one shared instance.
// An error reply fails the check (status 4) so the daily schedule tries again.

#include "RequestObj.h"

#include <QString>

class KVersion : public RequestObj {
    Q_OBJECT
public:
    static KVersion *sharedVersion();

    void refresh();
    // CFBundleVersion of the bundle.
    static QString currentVersion();
    // Whether `version` is newer than the running version, comparing dot-separated numbers
    // ("1.10" is newer than "1.9"); an empty version is not newer.
    bool isNewVersion() const;
    // -1, 0 or 1 as a is older than, equal to or newer than b.
    static int compareVersions(const QString &a, const QString &b);

    QString version;
    QString changeLog;
    QString downloadUrl;
    bool needRemoveCache = false;

    static void resetShared();

private:
    KVersion();
    static void installRow();
};
