#pragma once
// The reply and request helpers every part of the local API state shares: the API's success and
// error shapes, typed reads of request parameters, and the paging fields of list replies.

#include "DevServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <optional>

namespace sv::dev::api {

QByteArray compactJson(const QJsonObject &o);

// {"result": result, ...extra}.
DevServer::Reply okReply(const QJsonValue &result, const QJsonObject &extra = {});
// The API reports failures inside a 200 reply: "error", "code" and "errmsg" at the top level.
DevServer::Reply apiError(int code, const QString &message);
// The common "参数错误" (115) of a request that misses or garbles a field.
DevServer::Reply badParameters();
// "数据库操作错误" (200): the database refused a write.
DevServer::Reply databaseError();

// A database cell as text (the empty text for NULL).
QString cellText(const QVariant &v);

// A parameter from the form (authenticated calls) or else from the query; null when absent.
QString requestParam(const DevServer::Request &r, const char *key);
// A positive id, or 0 when the text is missing or not a plain decimal number.
qint64 requestId(const DevServer::Request &r, const char *key);
// The ids of a list parameter ("1 2 3", also comma-separated) into `ids`; false when one is no
// positive number or there are more than `max`. A missing parameter gives no ids.
bool requestIdList(const DevServer::Request &r, const char *key, int max, QVariantList *ids);
// The page size a list request asks for ("count"), within 1..100 (20 when absent).
int pageSize(const DevServer::Request &r);
// The page a list request asks for ("page"), at least 1.
int pageNumber(const DevServer::Request &r);
// The paging fields every list reply carries, with the page's elements under `arrayName`.
QJsonObject pageObject(qint64 total, int count, int page, const char *arrayName, const QJsonArray &items);

// "http://host:port" of addresses the server hands out, from the request's Host header when it
// is a plain host[:port], else the loopback address.
QString serverOrigin(const DevServer::Request &r);
// `url` with the fixtures' own origin ("http://127.0.0.1:8642") replaced by the server's, so that a
// seeded address leads back to the server that answers; any other address is left as it is.
QString fromOrigin(const DevServer::Request &r, const QString &url);

QString md5Hex(const QString &s);

// An uploaded picture refused: missing or empty (116), over `maxBytes` (513), not a JPEG or PNG
// (or GIF with `gifToo`) by its first bytes (117), or no `folder` to keep it in; nothing when
// it may be stored.
std::optional<DevServer::Reply> refusedPicture(const DevServer::FilePart *part, qint64 maxBytes, const QString &folder,
                                               bool gifToo);

// A generated picture of the folder `dir` by its name inside it ("faces/3.jpg"): letters, digits,
// '_' and '-' in each segment, ending in ".jpg" or ".png". Nothing for any other name, a missing
// folder or file.
std::optional<DevServer::Reply> pictureFile(const QString &dir, const QString &relative);

// Copies `source` (an upload, a seed picture) to `target` in the data folder, as the server's
// user's alone (mode 600) whatever the source's mode. False when it could not.
bool keepCopy(const QString &source, const QString &target);

}  // namespace sv::dev::api
