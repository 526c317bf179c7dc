#pragma once
// Reply texts the benchmarks share, so every area measures the same bytes.

#include <QByteArray>

class BenchReplies {
public:
    BenchReplies() = delete;

    // A timeline reply of 500 posts, about 200 KB: {"result":"ok","total":"500","list":[...]}
    // with 64-bit ids, Chinese text, nested song objects, a float, a flag and a null.
    static QByteArray timeline200KB();
};
