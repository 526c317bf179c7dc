/*
 * A plain value of two texts, both null when default constructed; two photos are equal only if the
 * address and the id both match.
 */
#pragma once
// One album photo: its image address and its id.

#include <QString>

class Photo {
public:
    Photo() = default;
    Photo(const QString &url, const QString &pid) : url_(url), pid_(pid) {}

    QString url() const { return url_; }
    void setUrl(const QString &url) { url_ = url; }
    QString pid() const { return pid_; }
    void setPid(const QString &pid) { pid_ = pid; }

    bool operator==(const Photo &o) const { return url_ == o.url_ && pid_ == o.pid_; }

private:
    QString url_;
    QString pid_;
};
