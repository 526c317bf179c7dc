/*
 * Publishes the now-playing state as an MPRIS player on D-Bus. start() connects, exports one
 * service object with its two adaptors and claims the bus name; infoChanged() then sends the
 * current metadata and status to listeners. Both are computed from NowPlaying's info on demand, so
 * no copy is held here. The one instance exists only between a successful start() and stop().
 */
#include "MprisService.h"

#include "MprisPlayerAdaptor.h"
#include "MprisRootAdaptor.h"
#include "NowPlaying.h"
#include "Paths.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QUrl>

namespace {
MprisService *g_service = nullptr;
QString g_address;   // a bus of the caller's choosing; empty: the session bus
const char *const kPrivateConnection = "sonvela-mpris";
}  // namespace

MprisService::MprisService(const QString &connectionName) : connectionName_(connectionName) {
    // QtDBus finds adaptors among the children of the exported object, so both must exist before
    // registerObject(). As children they are also deleted with it.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
}

MprisService::~MprisService() {
    if (registered_) {
        QDBusConnection bus(connectionName_);
        bus.unregisterObject(QString::fromLatin1(kObjectPath));
        bus.unregisterService(QString::fromLatin1(kServiceName));
    }
}

bool MprisService::start(const QString &address) {
    // The old service goes first, since its destructor still needs the connection. The private
    // connection is then dropped because connectToBus() with a name in use would return the old
    // bus. The address is remembered, so a later start() without one uses it again.
    if (!address.isEmpty() && address != g_address) {
        stop();
        QDBusConnection::disconnectFromBus(QString::fromLatin1(kPrivateConnection));
        g_address = address;
    }
    if (g_service)
        return g_service->registered_;
    QDBusConnection bus = g_address.isEmpty() ? QDBusConnection::sessionBus()
                                              : QDBusConnection::connectToBus(g_address, QString::fromLatin1(kPrivateConnection));
    if (!bus.isConnected())
        return false;
    g_service = new MprisService(bus.name());
    // The object is exported before the name is claimed, so a client that sees the name appear
    // finds the object already there.
    if (!bus.registerObject(QString::fromLatin1(kObjectPath), g_service, QDBusConnection::ExportAdaptors) ||
        !bus.registerService(QString::fromLatin1(kServiceName))) {
        // registered_ is still false, so the destructor would skip this; the object is withdrawn
        // by hand.
        bus.unregisterObject(QString::fromLatin1(kObjectPath));
        delete g_service;
        g_service = nullptr;
        return false;
    }
    g_service->registered_ = true;
    return true;
}

void MprisService::stop() {
    delete g_service;
    g_service = nullptr;
}

bool MprisService::isRegistered() { return g_service && g_service->registered_; }

void MprisService::infoChanged() {
    if (g_service && g_service->registered_)
        g_service->announce();
}

void MprisService::announce() {
    // QtDBus does not send this signal for adaptor properties by itself. Its arguments are the
    // interface, the changed values and the names of invalidated properties; the last is empty
    // here but must be present.
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    const QVariantMap changed{{QStringLiteral("Metadata"), metadata()}, {QStringLiteral("PlaybackStatus"), playbackStatus()}};
    signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << changed << QStringList();
    QDBusConnection(connectionName_).send(signal);
}

QString MprisService::playbackStatus() {
    const fnd::Value info = NowPlaying::nowPlayingInfo();
    if (!info.isDictionary() || info.count() == 0)
        return QStringLiteral("Stopped");
    const fnd::Value rate = info.value(QStringLiteral("playbackRate"));
    // Only an explicit rate of zero counts as paused; info without a rate reads as playing.
    if (!rate.isNull() && rate.toDouble() == 0)
        return QStringLiteral("Paused");
    return QStringLiteral("Playing");
}

QVariantMap MprisService::metadata() {
    const fnd::Value info = NowPlaying::nowPlayingInfo();
    QVariantMap map;
    if (!info.isDictionary() || info.count() == 0)
        return map;
    // The id takes the change count, so after the third change it ends in "/track/3" and desktops
    // see a new track. MPRIS expects a D-Bus object path here, not a string.
    map.insert(QStringLiteral("mpris:trackid"),
               QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/sonvela/track/%1").arg(NowPlaying::changeCount()))));
    const QString title = info.QVMStringForKey(QStringLiteral("title"));
    if (!title.isEmpty())
        map.insert(QStringLiteral("xesam:title"), title);
    const QString album = info.QVMStringForKey(QStringLiteral("albumTitle"));
    if (!album.isEmpty())
        map.insert(QStringLiteral("xesam:album"), album);
    const QString artist = info.QVMStringForKey(QStringLiteral("artist"));
    // MPRIS defines the artist as a list, even for a single name.
    if (!artist.isEmpty())
        map.insert(QStringLiteral("xesam:artist"), QStringList{artist});
    // Picture bytes are handed over as a file of our own; a web address is passed on as it is.
    const fnd::Value art = info.value(QStringLiteral("artwork"));
    if (art.isData() && !art.toData().isEmpty()) {
        const QString path = QDir(fnd::paths::tmp()).filePath(QStringLiteral("nowplaying_artwork"));
        QFile file(path);
        // The same file is overwritten whenever metadata is built, and its URL is given only if
        // the write accepted all the bytes.
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(art.toData()) == art.toData().size())
            map.insert(QStringLiteral("mpris:artUrl"), QUrl::fromLocalFile(path).toString());
    } else if (art.isString()) {
        const QUrl url(art.toString());
        // Other schemes, file links included, are left out, so no artUrl is announced for them.
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
            map.insert(QStringLiteral("mpris:artUrl"), url.toString());
    }
    return map;
}
