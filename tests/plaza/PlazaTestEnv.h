#pragma once
// Shared stage of the plaza tests: the devserver stage of the screen tests with the plaza's
// screens registered and a fresh play list; pictures go to build/test-artifacts/plaza.

#include "ServerScreenTest.h"

namespace pt {

class ScreenTest : public sv::test::ServerScreenTest {
protected:
    explicit ScreenTest(QStringList keys) : ServerScreenTest(std::move(keys), QStringLiteral("plaza")) {}
    void prepare() override;
    QString png(const QString &name) const { return artifact(name); }
};

}  // namespace pt
