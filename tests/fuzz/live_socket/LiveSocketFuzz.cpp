// libFuzzer target: arbitrary bytes from a signalling server, split at a point the input chooses,
// through the line reader and the message decoder. Nothing may crash, and a reader keeps no more
// than its cap.

#include "BaseAPI.h"
#include "SVSocketMessage.h"
#include "SocketDecodeContext.h"
#include "SocketLineReader.h"
#include "Value.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void decode(QByteArrayView line) {
    const fnd::Value parsed = fnd::Value::fromJson(QByteArray::fromRawData(line.data(), line.size()));
    if (!parsed.isDictionary())
        return;
    static SocketDecodeContext context = [] {
        SocketDecodeContext c;
        c.myUid = QStringLiteral("12");
        return c;
    }();
    SVSocketMessage message;
    message.decoderResult(BaseAPI::removeNull(parsed), context);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const size_t split = data[0] % size;
    const char *bytes = reinterpret_cast<const char *>(data) + 1;
    const size_t length = size - 1;
    const size_t first = split < length ? split : length;
    // A production-sized reader, and a tiny one whose cap the input easily passes.
    for (qsizetype cap : {qsizetype(1) << 20, qsizetype(48)}) {
        SocketLineReader reader(cap);
        reader.feed(QByteArrayView(bytes, qsizetype(first)), decode);
        reader.feed(QByteArrayView(bytes + first, qsizetype(length - first)), decode);
        if (reader.pending() > cap)
            std::abort();
    }
    return 0;
}
