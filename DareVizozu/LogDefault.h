#pragma once
// Log on a stream: standard output, or a file opened for appending. Lines end in a line feed;
// dump() prints a separator of 74 "=" and rows of eight 32-bit words with their byte offset.

#include "Log.h"

#include <cstdio>

class LogDefault : public Log {
public:
    explicit LogDefault(const char *path = nullptr);
    ~LogDefault() override;

    void log(const char *format, va_list args) override;
    void print(const char *text) override;
    void dump(const std::uint32_t *words, std::size_t byteCount) override;
    void flush() override;

private:
    std::FILE *out_ = nullptr;
    bool ownsStream_ = false;
};
