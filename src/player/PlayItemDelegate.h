#pragma once
// What the play lists, the shared player and the item downloader need of a playable item: its
// names, pictures and addresses, its identity (playUid), where its local copy lives and how a
// downloaded file is checked. Items kept in a named play list also give their cache form
// (className() and toDict(), read back through PlayItems::make).

#include "Value.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class PlayItemDelegate {
public:
    virtual ~PlayItemDelegate() = default;

    virtual QUrl pictureURL() = 0;
    virtual QString singerName() = 0;    // who first recorded the song
    virtual QString singerName2() = 0;   // who performed this recording
    virtual QString songName() = 0;
    virtual QUrl songURL() = 0;          // a file URL when a local copy is known, else the stream
    virtual QUrl lycURL() = 0;
    virtual bool isValid() = 0;
    virtual QString playUid() = 0;
    virtual QString titleContent() = 0;
    virtual QString extension() = 0;
    virtual int filePathType() = 0;
    // Obtains the value verify() compares against; `failed` says it could not be obtained.
    using VerifyBlock = std::function<void(PlayItemDelegate *item, bool failed)>;
    virtual void getVerifyCode(VerifyBlock block) = 0;
    // Whether the downloaded file at `path` is the complete item (a wrong file is deleted).
    virtual bool verify(const QString &path) = 0;

    virtual QString className() const = 0;   // "Song" or "WeiBo"
    virtual fnd::Value toDict() = 0;
};

using PlayItem = std::shared_ptr<PlayItemDelegate>;
