#pragma once
// The error object of a request: a domain, an integer code and an optional display text
// (the localized description). A default-constructed error is "none".

#include <QString>

class RequestError {
public:
    RequestError() = default;
    RequestError(const QString &domain, int code, const QString &description = QString());

    bool isNull() const { return !valid_; }
    explicit operator bool() const { return valid_; }

    QString domain() const { return domain_; }
    int code() const { return code_; }
    // The display text; a null QString when the error has none.
    QString localizedDescription() const { return description_; }
    bool hasDescription() const { return !description_.isNull(); }

    QString description() const;   // "Error Domain=%@ Code=%d \"%@\""

    bool operator==(const RequestError &o) const {
        return valid_ == o.valid_ && domain_ == o.domain_ && code_ == o.code_ && description_ == o.description_;
    }

private:
    bool valid_ = false;
    QString domain_;
    int code_ = 0;
    QString description_;
};
