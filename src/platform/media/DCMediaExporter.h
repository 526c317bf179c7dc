#pragma once
// DCMediaExporter: copies one music-library item (here: any audio file FFmpeg reads, named by
// its URL or path) into a Core Audio Format file re-encoded as AAC (2 channels, 44100 Hz,
// 64 kbit/s), and tells its delegate on the main thread when the copy is finished or failed.
// The item is decoded to 16-bit interleaved stereo at 44100 Hz on the way.
//
// The copy runs on a queue of its own ("mediaInputQueue"); destroying the exporter stops it
// and no delegate call follows.

#include <atomic>
#include <memory>
#include <string>

namespace fnd {
class SerialQueue;
}

namespace media {
class AudioFile;
}

class DCMediaExporter;

class DCMediaExporterDelegate {
public:
    virtual ~DCMediaExporterDelegate() = default;
    virtual void exporterCompleted(DCMediaExporter *exporter) = 0;
    virtual void exporterError(DCMediaExporter *exporter) = 0;
};

class DCMediaExporter {
public:
    static constexpr int kBitRate = 64000;

    DCMediaExporter(std::string mediaItemURL, std::string exportURL, DCMediaExporterDelegate *delegate);
    ~DCMediaExporter();
    DCMediaExporter(const DCMediaExporter &) = delete;
    DCMediaExporter &operator=(const DCMediaExporter &) = delete;

    // True when the copy has started; false (after exporterError) when it could not.
    bool startExporting();

    std::string mediaItem() const { return item_; }
    std::string exportURL() const { return exportURL_; }
    void setDelegate(DCMediaExporterDelegate *delegate) { delegate_ = delegate; }

private:
    struct Job;
    void doSomethingWhenError();
    bool fail(const std::string &message);

    std::string item_, exportURL_;
    DCMediaExporterDelegate *delegate_;
    std::shared_ptr<std::atomic<bool>> alive_;   // cleared when the exporter goes
    std::unique_ptr<fnd::SerialQueue> queue_;
};
