// Against FFmpeg's own RTMP server, a second real peer besides nginx: it sends commands without
// transaction ids and a played stream's media on stream 0. rtmp-tool publishes to it and records
// from it; ffprobe reads both results back, and librtmp's rtmpdump (where installed) records the
// same served stream as a reference.
#include "FfmpegServer.h"
#include "NginxServer.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

class FfmpegRtmp : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists("/usr/bin/ffmpeg"))
            GTEST_SKIP() << "ffmpeg is not installed (scripts/setup installs it)";
        // A clip that could not be encoded fails the test, whereas a missing ffmpeg only skips it.
        ASSERT_FALSE(TestClip().empty());
        folder = MakeTempFolder();
    }
    void TearDown() override {
        // TearDown runs even when SetUp skipped or failed, and folder is then still empty.
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
    std::string folder;
};

std::string probe(const std::string &file) {
    return RunCapture("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels,width,height:format=duration "
                      "-of compact '" + file + "'");
}

// Output without a number, as from a failed ffprobe, becomes 0, which the comparisons below
// reject.
double duration(const std::string &file) {
    return std::atof(RunCapture("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + file + "'").c_str());
}

// The expected values mirror the encoding options in TestClip, so change both together. A duration
// of 4.6 s passes, 4.4 s does not.
void expectTheClip(const std::string &file) {
    std::string p = probe(file);
    EXPECT_NE(p.find("codec_name=aac|sample_rate=24000|channels=2"), std::string::npos) << p;
    EXPECT_NE(p.find("codec_name=h264|width=480|height=360"), std::string::npos) << p;
    EXPECT_NEAR(duration(file), 5.0, 0.5) << p;
}

} // namespace

TEST_F(FfmpegRtmp, ToolPublishesAMovieThatFfmpegRecords) {
    FfmpegServer server;
    std::string error;
    std::string recording = folder + "/recorded.flv";
    ASSERT_TRUE(server.Record(recording, error)) << error;
    int status = -1;
    // If the tool hangs, timeout ends it and gives a nonzero status; stderr is merged in so that a
    // failure shows its messages.
    std::string err = RunCapture("timeout 120 " + std::string(SV_RTMP_TOOL) + " publish '" + TestClip() + "' " +
                                     server.Url() + " 2>&1",
                                 &status);
    EXPECT_EQ(status, 0) << err;
    // The recording is probed only after ffmpeg has exited, because it completes the file as it
    // ends.
    EXPECT_EQ(server.Wait(60), 0);
    expectTheClip(recording);
}

TEST_F(FfmpegRtmp, ToolRecordsTheMovieFfmpegServesAsRtmpdumpDoes) {
    FfmpegServer server;
    std::string error;
    ASSERT_TRUE(server.Serve(TestClip(), error)) << error;
    std::string ours = folder + "/ours.flv";
    int status = -1;
    std::string out = RunCapture("timeout 120 " + std::string(SV_RTMP_TOOL) + " play " + server.Url() + " '" + ours +
                                     "' 2>&1",
                                 &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("playing\nreceiving\n"), std::string::npos) << out;
    server.Wait(60);
    expectTheClip(ours);

    // This skip comes after the checks of the tool's own recording, so those count even without
    // rtmpdump.
    if (!std::filesystem::exists("/usr/bin/rtmpdump"))
        GTEST_SKIP() << "rtmpdump is not installed (scripts/setup installs it): no reference recording";
    // The first server took its single connection from the tool, so rtmpdump needs one of its own.
    FfmpegServer again;
    ASSERT_TRUE(again.Serve(TestClip(), error)) << error;
    std::string reference = folder + "/rtmpdump.flv";
    RunCapture("timeout 120 rtmpdump -q -r " + again.Url() + " -o '" + reference + "' 2>&1", &status);
    again.Wait(60);
    // Two unreadable files would both give 0 and agree below; this bound rules that out.
    EXPECT_GT(duration(reference), 4.0);
    EXPECT_NEAR(duration(ours), duration(reference), 0.5);
}
