#pragma once
// A named action of the legacy record screen.

#include <QString>

#include <functional>

class ActionSheet {
public:
    static ActionSheet actionWithName(const QString &name, std::function<void()> action) {
        ActionSheet a;
        a.m_name = name;
        a.m_action = std::move(action);
        return a;
    }
    QString m_name;
    std::function<void()> m_action;
};
