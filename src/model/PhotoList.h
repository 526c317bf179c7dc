#pragma once
// The photo album of a user or of one recording, as two parallel lists of image addresses (big
// and small), and the deletion of one photo. An account reaches its album through getPhotos,
// removePhoto and the photo uploads, whose reply is the album as it stands afterwards.

#include "Photo.h"
#include "RequestObj.h"

#include <QList>
#include <QString>

#include <optional>

class PhotoList : public RequestObj {
    Q_OBJECT
public:
    explicit PhotoList(QObject *parent = nullptr);
    ~PhotoList() override;

    void refresh();
    void refreshByFcid(const QString &fcid);
    void removePhoto(const QString &pid);
    void reset();

    // None (nullopt) until a reply filled them; a reply without images keeps what was there.
    const std::optional<QList<Photo>> &bimages() const { return bimages_; }
    const std::optional<QList<Photo>> &simages() const { return simages_; }
    // What the album screen ("PhotoViewController") is made with: "imagesArray", [[big URL,
    // small URL], ...], one pair a big image, the small address empty where the small list is
    // shorter; and "titleName", the count of pictures. The grid reads only these keys.
    fnd::Value albumScreenValues() const;
    QString uid() const { return uid_; }
    void setUid(const QString &uid) { uid_ = uid; }
    QString pid() const { return pid_; }
    void setPid(const QString &pid) { pid_ = pid; }

    // The reply step on a decoded album reply (also handed over by the account's photo upload).
    void fillFromReply(const QString &key, const fnd::Value &reply);

private:
    std::optional<QList<Photo>> bimages_;
    std::optional<QList<Photo>> simages_;
    QString uid_;
    QString pid_;
};
