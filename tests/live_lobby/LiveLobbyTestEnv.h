#pragma once
// Shared set-up of the lobby tests: the devserver stage of the screen tests (rooms from the
// signalling server's rooms file, the rest from the fixtures unless a test sets a reply) with
// the live screens registered; pictures go to build/test-artifacts/live.

#include "ApiTestSupport.h"
#include "ServerScreenTest.h"

namespace lobbytest {

using sv::test::apiPath;
using sv::test::loginAs;

class ScreenTest : public sv::test::ServerScreenTest {
protected:
    explicit ScreenTest(QStringList keys) : ServerScreenTest(std::move(keys), QStringLiteral("live")) {}
    void prepare() override;
};

}  // namespace lobbytest
