/*
 * Builds a timeline reply by filling one JSON template 500 times; nothing in it varies between
 * calls, so each returns the same bytes.
 */
#include "BenchReplies.h"

#include <QString>

QByteArray BenchReplies::timeline200KB() {
    QByteArray out = R"({"result":"ok","total":"500","list":[)";
    for (int i = 0; i < 500; ++i) {
        if (i)
            out += ',';
        // The ids start at 2^53 + 1, the first whole number a double cannot hold, so parsing them
        // through a double would change them.
        out += QString::asprintf(
                   R"({"tid":%lld,"uid":"%d","nick":"歌手%d","face":"http://img.example/face/%d.jpg",)"
                   R"("content":"今天唱了一首新歌，大家来听听吧 #%d","ctime":"1369060200","comments":%d,)"
                   R"("reposts":"%d","favs":%d,"song":{"sid":"%d","name":"月亮代表我的心","singer":"邓丽君",)"
                   R"("url":"http://media.example/song/%d.m4a","duration":245.5,"hot":true},"pics":[],"extra":null})",
                   9007199254740993LL + i, 10000 + i, i, i, i, i % 17, i % 5, i % 9, 300 + i, 300 + i)
                   .toUtf8();
    }
    out += "]}";
    return out;
}
