/*
 * Answers the root MPRIS interface with fixed values; QtDBus exposes the properties and slots
 * below when the parent object is registered with its adaptors exported.
 */
#pragma once
// The org.mpris.MediaPlayer2 interface: identity and capabilities. The window is not raised or
// quit from the desktop.

#include <QDBusAbstractAdaptor>
#include <QStringList>

class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    explicit MprisRootAdaptor(QObject *parent);
    bool canQuit() const { return false; }
    bool canRaise() const { return false; }
    bool hasTrackList() const { return false; }
    QString identity() const;
    // Empty lists advertise no link or file type, in line with the player interface, whose OpenUri
    // does nothing.
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

public slots:
    // A caller that ignores CanRaise or CanQuit still reaches a valid method, which does nothing.
    void Raise() {}
    void Quit() {}
};
