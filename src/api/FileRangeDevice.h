#pragma once
// A read-only device over one byte range of a file, so a block of a large recording is streamed
// into a request body without reading the whole file.

#include <QFile>
#include <QIODevice>

#include <cstdint>

class FileRangeDevice : public QIODevice {
public:
    FileRangeDevice(const QString &path, std::int64_t location, std::int64_t length, QObject *parent = nullptr);

    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return false; }
    qint64 size() const override { return length_; }
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QFile file_;
    std::int64_t location_;
    std::int64_t length_;
};
