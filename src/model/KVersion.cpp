/*
 * Fetches the newest version on offer and decides whether it is newer than the running bundle. A
 * single instance, created on first use, holds the last successful reply; an error reply returns
 * early and leaves the earlier fields untouched. isNewVersion relies on compareVersions, which
 * compares part by part.
 */
#include "KVersion.h"

#include "BaseAPI.h"
#include "BundleInfo.h"
#include "ModelSupport.h"
#include "ParserItem.h"

#include <QStringList>

namespace {
KVersion *g_shared = nullptr;

// The leading number of one version component ("10" of "10b"); text after it breaks ties.
struct Part {
    qint64 number = 0;
    QString rest;
};
Part splitPart(const QString &s) {
    Part p;
    int i = 0;
    while (i < s.size() && s.at(i).isDigit()) {
        // Once the number reaches 2^50, further digits are skipped but still consumed, so a very
        // long component cannot overflow qint64 or spill into the text part.
        if (p.number < (qint64(1) << 50))
            p.number = p.number * 10 + s.at(i).digitValue();
        ++i;
    }
    p.rest = s.mid(i).toLower();
    return p;
}
}  // namespace

KVersion::KVersion() { installRow(); }

KVersion *KVersion::sharedVersion() {
    if (!g_shared)
        g_shared = new KVersion();
    return g_shared;
}

// Pointers obtained from sharedVersion earlier are dangling after this; the next call creates a
// fresh instance.
void KVersion::resetShared() {
    delete g_shared;
    g_shared = nullptr;
}

void KVersion::installRow() {
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("KVersion"), [](ParseArgs &) {},
        [](ParseArgs &args) {
            auto *self = static_cast<KVersion *>(args.model);
            if (ModelSupport::failOnErrorReply(args))
                return;
            const fnd::Value &d = args.dict;
            self->version = d.QVMStringForKey("version");
            self->changeLog = d.QVMStringForKey("changelog");
            self->downloadUrl = d.QVMStringForKey("url");
        });
    Q_UNUSED(installed);
}

void KVersion::refresh() { doAPI(QStringLiteral("content.common.version_check")); }

QString KVersion::currentVersion() { return fnd::BundleInfo::bundleVersion(); }

int KVersion::compareVersions(const QString &a, const QString &b) {
    const QStringList pa = a.trimmed().split(QLatin1Char('.'));
    const QStringList pb = b.trimmed().split(QLatin1Char('.'));
    const int n = int(std::max(pa.size(), pb.size()));
    for (int i = 0; i < n; ++i) {
        // A missing component reads as 0 with no text, so "1.2" equals "1.2.0". Text breaks ties:
        // "1.2b" ranks above "1.2", and case is ignored.
        const Part x = splitPart(i < pa.size() ? pa.at(i) : QString());
        const Part y = splitPart(i < pb.size() ? pb.at(i) : QString());
        if (x.number != y.number)
            return x.number < y.number ? -1 : 1;
        const int c = QString::compare(x.rest, y.rest);
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    return 0;
}

bool KVersion::isNewVersion() const {
    if (version.isEmpty())
        return false;
    return compareVersions(version, currentVersion()) > 0;
}
