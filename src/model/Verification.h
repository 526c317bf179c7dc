#pragma once
// The captcha model: fetches an image code ("content.common.validcode") and exchanges the code the
// user typed for a new verification token ("content.common.validate"), which becomes the current
// account's token and from then on travels as "sig".

#include "RequestObj.h"

#include <QImage>
#include <QString>

struct ParseArgs;

class Verification : public RequestObj {
    Q_OBJECT
public:
    explicit Verification(QObject *parent = nullptr);
    ~Verification() override;

    void getVerficationInfo();
    // The caller sets verficationCode first.
    void sentVerficationCode();
    // The captcha image; a null image when there is none (or it does not decode).
    QImage getVerficationImage() const;

    bool afterRequest(int status) override;

    QString verficationBase64() const;
    QString verficationID() const;
    QString verficationCode() const;
    void setVerficationCode(const QString &code);
    QString verfication() const;
    QString passwd() const;
    QString name() const;
    QString status() const;

    static void parseVerfication(ParseArgs &args);
    static void parseVerficationRet(ParseArgs &args);

private:
    mutable std::mutex mutex_;
    // verfication_: the token the last answer brought (empty until one does); sig_: the
    // account's token the request is signed with.
    QString verficationBase64_, verficationID_, verficationCode_, verfication_, sig_, passwd_, name_, status_;
};
