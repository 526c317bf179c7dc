#pragma once
// Tests on a sound server of their own: the server starts once per test program (each test runs
// in a process of its own), before anything opens ALSA; a test is skipped only when no server
// can start. The audio session is reset around every test.

#include "PlayerTestSupport.h"
#include "PulseServer.h"

#include <gtest/gtest.h>

template <typename Base = ::testing::Test>
class SoundServerFixture : public Base {
protected:
    static void SetUpTestSuite() { server = new sv::test::PulseServer; }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        if (!server->ok()) GTEST_SKIP() << "no sound server: " << server->error();
        playertest::resetSession();
    }
    void TearDown() override { playertest::resetSession(); }
    static inline sv::test::PulseServer *server = nullptr;
};
