#pragma once
// What a zone reads of an account beyond the people lists: the counts of its album, favourites,
// likes and chorus invitations, its newest album picture ("album_img"), its face in three sizes,
// its birthday, city and relationship ("single") and its zone background. A picture sent
// as "img_path" to "content.user.modify" becomes the account's new face and one sent to
// "content.user.homeimage" its new background; each change gets new addresses, served by
// "content.user.profile_picture". "content.user.getface" (a face by uid alone, as the rooms'
// lines ask for it) answers the account's uploaded face, else its generated one, else the drawn
// face the rooms give that uid; "content.user.getface_sys" the face of system lines.
// "content.feedback.report" keeps user reports (an unknown "toUid" is refused).

#include "ApiArea.h"

namespace sv::dev {

class ProfileArea : public ApiArea {
public:
    static constexpr qint64 kMaxPictureBytes = 8ll * 1024 * 1024;
    static constexpr int kMaxReason = 500;
    static constexpr int kMaxCity = 64;

    // `picturesDir`: the generated pictures the server hands out under "/static/" (may be empty).
    ProfileArea(ApiContext &context, QString picturesDir);

    const char *schema() const override;
    void install(const Register &on) override;
    void afterAnswer(const DevServer::Request &r, qint64 caller, DevServer::Reply &reply) override;

private:
    // "content.user.modify": the nickname, signature, gender, birthday, city and relationship
    // that are sent, and a picture as the new face; all of them kept, or the whole change refused.
    std::optional<DevServer::Reply> modify(const DevServer::Request &r, qint64 me);
    // Stores the "img_path" picture as the caller's face or background; an error reply or nothing.
    std::optional<DevServer::Reply> storePicture(const DevServer::Request &r, qint64 uid, const char *kind);
    // Adds the zone's fields to one user object.
    void addFields(const DevServer::Request &r, QJsonObject &user);
    QString pictureUrl(const DevServer::Request &r, qint64 uid, const char *kind, qint64 rev, const char *size) const;
    // The stored picture of that kind, if the account has one.
    std::optional<DevServer::Reply> storedPicture(qint64 uid, const QString &kind) const;
    std::optional<DevServer::Reply> face(qint64 uid) const;

    ApiContext &c_;
    QString folder_;
    QString pictures_;
};

}  // namespace sv::dev
