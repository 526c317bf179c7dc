#pragma once
// Small shared operations of the model classes' build and reply steps: the authentication form,
// parameters that are sent only when set, the error test of rows that judge replies themselves,
// the current user, and the session's root folder.

#include "Value.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>

class QObject;

struct ParseArgs;
class KURL;

class ModelSupport {
public:
    ModelSupport() = delete;

    // The key whose request goes to an address the model already has (a list's or a post's own).
    static inline const QString kStaticKey = QStringLiteral("api_url_static");
    // The key that asks for the chorus record of a song (Song) or of a post (WeiBo).
    static inline const QString kFanchangKey = QStringLiteral("content.url.fanchang");

    // Copies the API object's authentication fields into the request's form.
    static void addAuth(ParseArgs &args);
    // Whether an API key is one of `keys`.
    static bool isOneOf(const QString &key, std::initializer_list<const char *> keys);
    // Sets `key` to `value` in a parameter dictionary only when the value is not null.
    static void setIfSet(fnd::Value &params, const QString &key, const QString &value);

    // For rows whose replies the frame does not error-test: a reply (not a handed-over
    // dictionary) carrying "error" becomes the model's error, so the request fails with the
    // server's code and message instead of finishing with empty fields. Returns true then.
    static bool failOnErrorReply(ParseArgs &args);

    // The reply record: the handed-over dictionary, or the decoded reply.
    static const fnd::Value &reply(const ParseArgs &args);

    // The current account's uid ("0" when nobody is logged in) and nick name (null when none).
    static QString currentUid();
    static QString currentNickName();
    // Tests may replace where the current user comes from; by default it is the session's account.
    using UserReader = std::function<fnd::Value()>;   // {"uid": ..., "nickname": ...}
    static void setCurrentUserReader(UserReader reader);

    // A file in the session root folder (Caches/Session), the folder made when missing.
    static QString sessionRootFile(const QString &name);

    // Models made while a reply is read (on the parse queue) belong to the main thread, where
    // screens use them; the shared pointer deletes them on their own thread.
    template <class T>
    static std::shared_ptr<T> makeModel() {
        T *m = new T();
        adoptOnMainThread(m);
        return std::shared_ptr<T>(m, &ModelSupport::deleteModel);
    }
    static void adoptOnMainThread(QObject *object);
    static void deleteModel(QObject *object);

    // The URL of a static key with its query, URL-encoded as the server API object builds it
    // (empty when there is no session API object).
    static QString staticURL(const QString &key, const fnd::Value &query);
};
