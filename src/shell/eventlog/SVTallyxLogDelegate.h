#pragma once
// What the event log asks of its delegate (the application delegate): sending, the user text of
// upload heads, and the note that an upload was confirmed.

#include <QString>

class SVTallyxLogDelegate {
public:
    virtual ~SVTallyxLogDelegate() = default;
    // Sends the message (type 0: GET "content.log.activelog"; other types: POST "content.upload.log")
    // and returns a tag that no other send shares. The reply comes back through
    // SVTallyxLog::successBlock / failedBlock with that tag.
    virtual QString sendMessage(int type, const QString &msg) = 0;
    virtual QString getAppInfo() = 0;
    virtual void logDidUploaded() = 0;
};
