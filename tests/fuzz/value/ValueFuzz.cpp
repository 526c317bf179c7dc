// Feeds arbitrary bytes to the JSON reader and the property-list readers; whatever reads back must
// survive a write and a second read.
#include "Value.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString err;
    fnd::Value json = fnd::Value::fromJson(bytes, &err);
    if (err.isEmpty())
        (void)fnd::Value::fromJson(json.toJson());
    fnd::Value plist = fnd::Value::fromPlist(bytes, &err);
    if (err.isEmpty()) {
        (void)fnd::Value::fromPlist(plist.toPlist(fnd::Value::PlistFormat::Binary));
        (void)plist.description();
    }
    return 0;
}
