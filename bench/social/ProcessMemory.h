#pragma once
// The process's resident memory, as the social benchmarks report it before and after a run.

#include <QFile>
#include <QList>

namespace socialbench {

// Resident memory in MB (0 where /proc is not readable).
inline double residentMb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024 * 1024) : 0;
}

}  // namespace socialbench
