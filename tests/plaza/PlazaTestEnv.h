#pragma once
// Shared stage of the plaza tests: a devserver on loopback with a data folder (its pictures and
// state), the URL table pointing the given keys at it, the plaza's screens registered, a fresh
// play list, instant animations, the test clock and a shown phone window.

#include "DevServer.h"
#include "NavigationWindow.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace pt {

class ScreenTest : public ::testing::Test {
protected:
    explicit ScreenTest(QStringList keys) : keys_(std::move(keys)) {}
    void SetUp() override;
    void TearDown() override;
    // build/test-artifacts/plaza/<name>
    static QString png(const QString &name);

    QTemporaryDir data_;
    std::unique_ptr<sv::dev::DevServer> server_;
    sv::test::NavigationWindow nav_;

private:
    QStringList keys_;
};

}  // namespace pt
