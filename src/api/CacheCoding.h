#pragma once
// What an object kept in a keyed list of the session cache answers: its uid and its dictionary
// form (which carries the uid under "uid").

#include "Value.h"

#include <QString>

class CacheCoding {
public:
    virtual ~CacheCoding() = default;
    virtual QString uid() const = 0;
    virtual fnd::Value toDict() const = 0;
    virtual void fromDict(const fnd::Value &dict) = 0;
};
