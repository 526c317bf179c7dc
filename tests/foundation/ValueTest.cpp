#include "TestSupport.h"
#include "Value.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <thread>

using fnd::Value;

namespace {

Value reply() {
    QString err;
    Value v = Value::fromJson(R"({"n":5,"s":"5","arr":[1,2],"d":{"k":"v"},"b0":"0","bempty":"",
        "b1":"1","b2":"2","byes":"yes","bnum":1,"bneg":"-0y","f":"2.5xyz","ws":"  -42abc","nul":null,
        "url":"http://a.example/x?y=1","bad":" ","big":"99999999999999999999"})", &err);
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    return v;
}

}  // namespace

TEST(ValueTyped, ReadsAcceptNumbersAndTheirText) {
    Value r = reply();
    EXPECT_EQ(r.integerForKey("n"), 5);
    EXPECT_EQ(r.integerForKey("s"), 5);
    EXPECT_EQ(r.QVMStringForKey("n"), "5");
    EXPECT_EQ(r.QVMStringForKey("s"), "5");
    EXPECT_EQ(r.integerForKey("arr"), 0);
    EXPECT_EQ(r.QVMStringForKey("arr"), "(\n    1,\n    2\n)");
    EXPECT_EQ(r.QVMStringForKey("d"), "{\n    k = v;\n}");
    EXPECT_TRUE(r.QVMStringForKey("absent").isNull());
    EXPECT_EQ(r.QVMStringForKey("nul"), "<null>");
    EXPECT_EQ(r.integerForKey("ws"), -42);
    EXPECT_EQ(r.integerForKey("big"), std::numeric_limits<std::int64_t>::max());
    EXPECT_DOUBLE_EQ(r.doubleForKey("f"), 2.5);
    EXPECT_FLOAT_EQ(float(r.floatForKey("f")), 2.5f);
    EXPECT_EQ(r.arrayForKey("arr").count(), 2);
    EXPECT_TRUE(r.arrayForKey("d").isNull());
    EXPECT_EQ(r.dictionaryForKey("d").QVMStringForKey("k"), "v");
    EXPECT_TRUE(r.dictionaryForKey("arr").isNull());
    EXPECT_EQ(r.stringArrayForKey("arr"), (QStringList{"1", "2"}));
    EXPECT_EQ(r.URLForKey("url").host(), "a.example");
    EXPECT_TRUE(r.URLForKey("n").isEmpty());
    EXPECT_TRUE(r.hasKey("nul"));
    EXPECT_FALSE(r.hasKey("absent"));
}

TEST(ValueTyped, BoolReadsFollowTheLeadingCharacter) {
    Value r = reply();
    const struct { const char *key; bool expected; } cases[] = {
        {"b0", false}, {"bempty", false}, {"absent", false}, {"bneg", true},
        {"b1", true}, {"b2", true}, {"byes", true}, {"bnum", true}, {"bad", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(r.boolForKey(c.key), c.expected) << c.key;
}

TEST(ValueTyped, SettersStoreText) {
    Value d = Value::dictionary();
    d.setFloat(0.5, "f");
    d.setDouble(1.5, "g");
    d.setBool(true, "b");
    d.setInteger(-7, "i");
    d.setString(Value(), "none");
    d.setString(Value(12), "num");
    d.setArray(Value{{"x", 1}}, "arr");
    d.setArray(Value::array({1}), "arr2");
    d.setDictionary(Value::array({1}), "arr2");  // not a dictionary: earlier value stays
    EXPECT_EQ(d.value("f"), Value("0.500000"));
    EXPECT_EQ(d.value("g"), Value("1.500000"));
    EXPECT_EQ(d.value("b"), Value("1"));
    EXPECT_EQ(d.value("i"), Value("-7"));
    EXPECT_FALSE(d.contains("none"));
    EXPECT_EQ(d.value("num"), Value("12"));
    EXPECT_FALSE(d.contains("arr"));
    EXPECT_TRUE(d.value("arr2").isArray());
    // A URL comes back whole through URLForKey; an empty one stores nothing.
    d.setURL(QUrl("http://a.example:81/p%20q?x=1&y=%E4%B8%AD"), "url");
    d.setURL(QUrl(), "nourl");
    EXPECT_EQ(d.URLForKey("url"), QUrl("http://a.example:81/p%20q?x=1&y=%E4%B8%AD"));
    EXPECT_FALSE(d.contains("nourl"));
}

TEST(ValueTree, CopiesAreIndependent) {
    Value a{{"list", Value::array({1, 2})}};
    Value b = a;
    Value list = b.value("list");
    list.append(3);
    b.set("list", list);
    EXPECT_EQ(a.value("list").count(), 2);
    EXPECT_EQ(b.value("list").count(), 3);
    EXPECT_EQ(a.valueForKeyPath("list").count(), 2);
    Value nested{{"content", Value{{"weibo", Value{{"new", "http://x/new.php"}}}}}};
    EXPECT_EQ(nested.valueForKeyPath("content.weibo.new"), Value("http://x/new.php"));
    EXPECT_TRUE(nested.valueForKeyPath("content.nope.new").isNull());
    b.remove("list");
    EXPECT_EQ(b.count(), 0);
    EXPECT_EQ(a.count(), 1);
}

TEST(ValueTree, AssigningAPartOfItselfKeepsThePart) {
    // The part lives inside what the value holds until the assignment ends.
    Value v{{"d", Value{{"k", "v"}}}, {"s", QString::fromUtf8("歌")}};
    v = v.value("d");
    EXPECT_EQ(v, (Value{{"k", "v"}}));
    Value list = Value::array({Value::array({1, 2}), "x"});
    list = std::move(const_cast<Value &>(list.at(0)));
    EXPECT_EQ(list, Value::array({1, 2}));
    Value self{{"a", 1}};
    const Value &alias = self;
    self = alias;
    EXPECT_EQ(self, (Value{{"a", 1}}));
    // Every kind survives copies, moves and assignments across kinds.
    const std::vector<Value> kinds{Value(), Value(true), Value(-7), Value(18446744073709551615ULL), Value(2.5),
                                   Value("t"), Value(QByteArray("\x01\x02", 2)), Value::date(1369060200),
                                   Value::array({1}), Value{{"k", 1}}};
    for (const Value &from : kinds) {
        for (const Value &to : kinds) {
            Value target = to;
            target = from;
            EXPECT_EQ(target, from);
            Value moved = std::move(target);
            EXPECT_EQ(moved, from);
            EXPECT_TRUE(target.isNull());
        }
    }
}

TEST(ValueJson, IntegersStayExact) {
    Value v = Value::fromJson(R"({"tid": 9007199254740993, "neg": -9223372036854775808,
                                  "u": 18446744073709551615, "r": 2.5, "t": true, "z": 0})");
    EXPECT_EQ(v.value("tid").toInt64(), 9007199254740993LL);
    EXPECT_EQ(v.integerForKey("tid"), 9007199254740993LL);
    EXPECT_EQ(v.QVMStringForKey("tid"), "9007199254740993");
    EXPECT_EQ(v.value("neg").toInt64(), std::numeric_limits<std::int64_t>::min());
    EXPECT_TRUE(v.value("u").isUnsigned());
    EXPECT_EQ(v.value("u").toUInt64(), 18446744073709551615ULL);
    EXPECT_TRUE(v.value("t").isBool());
    EXPECT_TRUE(v.value("z").isInteger());
    EXPECT_EQ(v.QVMStringForKey("r"), "2.5");
    EXPECT_EQ(v.QVMStringForKey("t"), "1");
    QByteArray out = v.toJson();
    EXPECT_TRUE(out.contains("\"tid\":9007199254740993")) << out.constData();
    EXPECT_TRUE(out.contains("\"u\":18446744073709551615"));
    EXPECT_EQ(Value::fromJson(out), v);
}

TEST(ValueJson, TextsAndEscapesRoundTrip) {
    Value v = Value::fromJson(R"(["\u6b4c\u0041\n\"\\\/", "\ud83c\udfa4", "歌手", "\ud800x"])");
    ASSERT_EQ(v.count(), 4);
    EXPECT_EQ(v.at(0).toString(), QString::fromUtf8("歌A\n\"\\/"));
    EXPECT_EQ(v.at(1).toString(), QString::fromUtf8("🎤"));
    EXPECT_EQ(v.at(2).toString(), QString::fromUtf8("歌手"));
    EXPECT_EQ(v.at(3).toString(), QString::fromUtf8("\xEF\xBF\xBDx"));
    EXPECT_EQ(Value::fromJson(v.toJson()), v);
    // The last of repeated keys wins.
    EXPECT_EQ(Value::fromJson(R"({"a":1,"a":2})").integerForKey("a"), 2);
}

TEST(ValueJson, ObjectsReadTheSameWhateverTheirKeys) {
    // Keys out of order, repeated (the last wins), and not ASCII: the same dictionary either way.
    const Value v = Value::fromJson(R"({"b":1,"a":2,"b":3,"歌":4,"z":5,"歌":6,"é":7})");
    EXPECT_EQ(v.keys(), (QStringList{"a", "b", "z", QString::fromUtf8("é"), QString::fromUtf8("歌")}));
    EXPECT_EQ(v, (Value{{"a", 2}, {"b", 3}, {"z", 5}, {QString::fromUtf8("é"), 7}, {QString::fromUtf8("歌"), 6}}));
    // More distinct keys than the reader keeps shared between texts, read twice.
    QByteArray many = "{";
    for (int i = 0; i < 6000; ++i)
        many += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":" + QByteArray::number(i);
    many += "}";
    const Value first = Value::fromJson(many);
    const Value second = Value::fromJson(many);
    ASSERT_EQ(first.count(), 6000);
    EXPECT_EQ(first.integerForKey("k5999"), 5999);
    EXPECT_EQ(first.integerForKey("k0"), 0);
    EXPECT_EQ(first, second);
}

TEST(ValueJson, ObjectsOfOneShapeReadRightEveryTime) {
    // The reader keeps the order of an object's keys for the objects of the same keys that follow.
    // Each group's objects, met in turn many times in one reply and the next, read as themselves:
    // objects alike in their count and first key but not in the rest, an object inside another
    // of the same count and first key (which takes the outer one's place while it is read), keys
    // repeated, not ASCII or long.
    const QByteArray longKey = QByteArray(40, 'k');
    const struct {
        const char *name;
        QList<QByteArray> objects;   // as sent
        QList<QByteArray> wanted;    // as written back, keys in order
    } cases[] = {
        {"out of order", {R"({"tid":1,"uid":"2","nick":"a","ctime":"3"})"}, {R"({"ctime":"3","nick":"a","tid":1,"uid":"2"})"}},
        {"alike but for one key",
         {R"({"id":1,"name1":2,"b":3})", R"({"id":4,"name2":5,"b":6})", R"({"id":7,"b":8,"name1":9})"},
         {R"({"b":3,"id":1,"name1":2})", R"({"b":6,"id":4,"name2":5})", R"({"b":8,"id":7,"name1":9})"}},
        {"same bytes, other keys", {R"({"k":0,"ab":1,"c":2})", R"({"k":0,"a":1,"bc":2})"},
         {R"({"ab":1,"c":2,"k":0})", R"({"a":1,"bc":2,"k":0})"}},
        {"nested alike", {R"({"a":1,"b":{"x":1},"c":0})", R"({"a":2,"b":{"a":5,"z":[{"a":6,"b":7,"c":8}],"q":1},"c":9})"},
         {R"({"a":1,"b":{"x":1},"c":0})", R"({"a":2,"b":{"a":5,"q":1,"z":[{"a":6,"b":7,"c":8}]},"c":9})"}},
        {"repeated keys", {R"({"a":1,"b":2,"a":3})", R"({"a":1,"b":2,"c":3})"}, {R"({"a":3,"b":2})", R"({"a":1,"b":2,"c":3})"}},
        {"not ASCII", {R"({"歌":1,"b":2,"é":3})"}, {R"({"b":2,"é":3,"歌":1})"}},
        {"long keys", {"{\"" + longKey + "2\":1,\"" + longKey + "1\":2}", "{\"" + longKey + "2\":3,\"" + longKey + "3\":4}"},
         {"{\"" + longKey + "1\":2,\"" + longKey + "2\":1}", "{\"" + longKey + "2\":3,\"" + longKey + "3\":4}"}},
    };
    for (const auto &c : cases) {
        QByteArray json = "[";
        const int n = int(c.objects.size());
        for (int i = 0; i < 6 * n; ++i)
            json += (i ? "," : "") + c.objects[i % n];
        json += "]";
        for (int round = 0; round < 2; ++round) {
            const Value v = Value::fromJson(json);
            ASSERT_EQ(v.count(), 6 * n) << c.name;
            for (int i = 0; i < v.count(); ++i)
                EXPECT_EQ(v.at(i).toJson(), c.wanted[i % n]) << c.name << " " << i;
        }
    }
}

TEST(ValueJson, ShortTextsSharedBetweenRepliesReadRight) {
    // Keys that tie in their first eight bytes keep the dictionaries' order.
    const Value tied = Value::fromJson(R"({"abcdefgh2":1,"abcdefgh10":2,"abcdefgh":3,"ab\u0000":4,"ab":5})");
    EXPECT_EQ(tied.keys(), (QStringList{"ab", QString("ab") + QChar(0), "abcdefgh", "abcdefgh10", "abcdefgh2"}));
    EXPECT_EQ(tied.integerForKey(QString("ab") + QChar(0)), 4);
    // Texts of every short length, many alike but for one byte in the middle (where they share a
    // slot), each read back as itself in one reply and the next.
    QByteArray json = "[";
    QStringList want;
    for (int len = 0; len <= 40; ++len) {
        for (int variant = 0; variant < 30; ++variant) {
            QByteArray t(len, 'a');
            if (len > 9)
                t[9] = char('A' + variant % 26);
            if (len > 0 && variant >= 26)
                t[0] = '#';
            if (len > 3 && variant == 29)
                t.replace(1, 3, "\xE6\xAD\x8C");   // not ASCII
            json += (json.size() > 1 ? ",\"" : "\"") + t + '"';
            want << QString::fromUtf8(t);
        }
    }
    json += "]";
    for (int round = 0; round < 2; ++round) {
        const Value v = Value::fromJson(json);
        ASSERT_EQ(v.count(), want.size());
        for (int i = 0; i < want.size(); ++i)
            ASSERT_EQ(v.at(i).toString(), want[i]) << i;
    }
}

TEST(ValueJson, TextsOfOneReplyStayApartWhenKeptOrChanged) {
    // Texts of one reply that are written side by side: changing one that outlived the reply, or
    // one still shared with the reply, never shows in another; each ends in a zero for utf16().
    const QByteArray json = R"({"a":"first-text-0123456789","b":"second-text-9876543210","c":"x1","d":"歌手一号"})";
    QString a, b, d;
    {
        const Value v = Value::fromJson(json);
        a = v.QVMStringForKey("a");
        b = v.QVMStringForKey("b");
        d = v.QVMStringForKey("d");
        QString shared = v.QVMStringForKey("c");
        shared += QStringLiteral("yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy");
        EXPECT_EQ(v.QVMStringForKey("c"), QStringLiteral("x1"));
        EXPECT_EQ(v.QVMStringForKey("d"), QString::fromUtf8("歌手一号"));
    }
    for (const QString *s : {&a, &b, &d})
        EXPECT_EQ(s->utf16()[s->size()], 0);
    a += QStringLiteral("-and-much-more-text-after-it-that-runs-past-the-next-one");
    a[0] = 'F';
    EXPECT_EQ(b, QStringLiteral("second-text-9876543210"));
    EXPECT_EQ(d, QString::fromUtf8("歌手一号"));
    EXPECT_TRUE(a.startsWith(QStringLiteral("First-text-0123456789-and")));
    b.clear();
    d += QStringLiteral("!");
    EXPECT_EQ(d, QString::fromUtf8("歌手一号!"));
}

TEST(ValueJson, TextsReadAsUtf8ReadsThem) {
    // A byte-order mark opening a text, short and long, ASCII and not, met once and again: the
    // same string as QString::fromUtf8 of the same bytes.
    const QByteArray bom = "\xEF\xBB\xBF";
    const QList<QByteArray> texts = {bom + "ab", bom + "\xE6\xAD\x8C", bom + QByteArray(40, 'x'),
                                     bom + QByteArray("\xE6\xAD\x8C").repeated(20), QByteArray("\xF0\x9F\x8E\xA4").repeated(9),
                                     "\xC3\xA9" + QByteArray(31, 'e'), QByteArray(5000, 'l'),
                                     "ab\xC3\xA9" "cdefghij\xE6\xAD\x8C" "klmnopqr\xF0\x9F\x8E\xA4" "stuvwxyz\x7F" "0123"};
    QByteArray json = "[";
    for (int round = 0; round < 2; ++round)
        for (const QByteArray &t : texts)
            json += (json.size() > 1 ? ",\"" : "\"") + t + '"';
    json += "]";
    const Value v = Value::fromJson(json);
    ASSERT_EQ(v.count(), 2 * texts.size());
    for (int i = 0; i < v.count(); ++i)
        EXPECT_EQ(v.at(i).toString(), QString::fromUtf8(texts[i % texts.size()])) << i;
}

TEST(ValueJson, EndlesslyNewKeysStillReadRight) {
    // A peer sending ever-new keys: past what the reader keeps for the program's life, keys are
    // still read right, in this reply and in the next. The keys come in falling order, which once
    // took time growing with the square of their number to put in order.
    const auto key = [](int reply, int i) { return QString::number(reply) + "-unique-key-" + QString::number(i).rightJustified(5, '0'); };
    for (int reply = 0; reply < 2; ++reply) {
        QByteArray json = "{";
        for (int i = 39999; i >= 0; --i)
            json += (i != 39999 ? ",\"" : "\"") + key(reply, i).toUtf8() + "\":" + QByteArray::number(i);
        json += "}";
        const Value v = Value::fromJson(json);
        ASSERT_EQ(v.count(), 40000);
        EXPECT_EQ(v.entries().front().first, key(reply, 0));
        for (int i : {0, 1, 17, 39999})
            EXPECT_EQ(v.integerForKey(key(reply, i)), i);
    }
    EXPECT_EQ(Value::fromJson(R"({"tid":"5"})").integerForKey("tid"), 5);
}

TEST(ValueJson, AParsedDictionaryChangedWithItsOwnParts) {
    // A dictionary as read keeps its entries in its own block, which the first change replaces:
    // keys and values passed from the dictionary itself must survive that.
    Value v = Value::fromJson(R"({"a":"one","b":{"c":[1,2]},"e":5})");
    v.set("z", v.value("b"));
    EXPECT_EQ(v.value("z"), v.value("b"));
    Value w = Value::fromJson(R"({"a":"one","b":2})");
    w.set(w.entries()[0].first, w.value("b"));
    EXPECT_EQ(w.integerForKey("a"), 2);
    Value x = Value::fromJson(R"({"a":"one","b":2})");
    x.remove(x.entries()[0].first);
    EXPECT_EQ(x.keys(), QStringList{"b"});
    // A copy taken before the change keeps the text as read.
    Value y = Value::fromJson(R"({"a":"one","b":2})");
    const Value before = y;
    y.set("a", 1);
    EXPECT_EQ(before.QVMStringForKey("a"), QStringLiteral("one"));
    EXPECT_EQ(y.integerForKey("a"), 1);
    EXPECT_EQ(y.entries().size(), 2u);
}

TEST(ValueJson, RepliesReadOnThreadsThatEndStayWhole) {
    // Replies read on several threads at once, kept and read after their threads have ended.
    QByteArray json = "{\"list\":[";
    for (int i = 0; i < 300; ++i)
        json += (i ? "," : "") + QByteArray(R"({"uid":")") + QByteArray::number(i) + R"(","nick":"歌手)" +
                QByteArray::number(i) + R"(","ctime":"1369060200","pics":[],"song":{"name":"月亮代表我的心"}})";
    json += "]}";
    const Value want = Value::fromJson(json);
    std::vector<Value> got(4);
    std::vector<std::thread> threads;
    for (auto &slot : got)
        threads.emplace_back([&json, &slot] {
            for (int round = 0; round < 3; ++round)
                slot = Value::fromJson(json);
        });
    for (auto &t : threads)
        t.join();
    for (const Value &v : got) {
        EXPECT_EQ(v, want);
        EXPECT_EQ(v.value("list").at(299).QVMStringForKey("nick"), QString::fromUtf8("歌手299"));
    }
}

TEST(ValueJson, BadInputGivesAnErrorNotACrash) {
    const char *cases[] = {
        "", "{", "[1,]", "{\"a\" 1}", "tru", "01", "1.", "-", "\"abc", "\"\\x\"", "{} x",
        "[\"\x01\"]", "\xff\xfe{}", "{\"a\":\"\xc3\x28\"}", "\"\xed\xa0\x80\"", "nan", "[1e]",
    };
    for (const char *c : cases) {
        QString err;
        Value v = Value::fromJson(QByteArray(c), &err);
        EXPECT_TRUE(v.isNull()) << c;
        EXPECT_FALSE(err.isEmpty()) << c;
    }
    QByteArray deep(100000, '[');
    QString err;
    EXPECT_TRUE(Value::fromJson(deep, &err).isNull());
    EXPECT_TRUE(err.contains("deep")) << err.toStdString();
    QByteArray ok = QByteArray(500, '[') + QByteArray(500, ']');
    EXPECT_FALSE(Value::fromJson(ok, &err).isNull()) << err.toStdString();
    EXPECT_TRUE(Value::fromJson("\xEF\xBB\xBF{}", &err).isDictionary());
    EXPECT_EQ(Value::fromJson("1e999").toDouble(), HUGE_VAL);
    EXPECT_EQ(Value::fromJson("1e-999").toDouble(), 0.0);
}

TEST(ValuePlist, RoundTripsEveryKindInBothFormats) {
    Value tree{
        {"dict", Value{{"s", QString::fromUtf8("歌词")}, {"i", -42}, {"big", 9007199254740993LL}}},
        {"arr", Value::array({1, 2.25, true, false, "x"})},
        {"data", Value(QByteArray("\x00\x01\xff", 3))},
        {"date", Value::date(1369060200)},  // XML dates keep whole seconds
        {"empty", Value::dictionary()},
    };
    for (auto format : {Value::PlistFormat::Xml, Value::PlistFormat::Binary}) {
        QByteArray bytes = tree.toPlist(format);
        ASSERT_FALSE(bytes.isEmpty());
        QString err;
        Value back = Value::fromPlist(bytes, &err);
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        EXPECT_EQ(back, tree) << bytes.constData();
    }
}

TEST(ValuePlist, MalformedInputGivesAnError) {
    QByteArray good = Value{{"a", Value::array({1, "two"})}}.toPlist(Value::PlistFormat::Binary);
    QByteArray xml = Value{{"a", Value::array({1, "two"})}}.toPlist();
    QList<QByteArray> cases = {QByteArray(), "garbage", "<plist><dict><key>a</key>", good.left(good.size() - 5),
                               good.left(10), xml.left(xml.size() / 2), QByteArray(64, '\xff')};
    for (const QByteArray &c : cases) {
        QString err;
        Value v = Value::fromPlist(c, &err);
        EXPECT_TRUE(v.isNull());
        EXPECT_FALSE(err.isEmpty());
    }
    // An array that contains itself.
    QByteArray cycle("bplist00\xA1\x00\x08", 11);
    cycle += QByteArray(6, '\0') + QByteArray("\x01\x01", 2);
    cycle += QByteArray("\0\0\0\0\0\0\0\x01", 8) + QByteArray(8, '\0') + QByteArray("\0\0\0\0\0\0\0\x0A", 8);
    QString err;
    EXPECT_TRUE(Value::fromPlist(cycle, &err).isNull());
    EXPECT_TRUE(err.contains("cycle")) << err.toStdString();
    // A damaged file can hold any date; describing it stays within range.
    EXPECT_TRUE(Value::date(1.05e87).description().endsWith("+0000"));
    // Every truncation of a valid binary list is refused or read, never a crash.
    for (int n = 0; n < good.size(); ++n)
        (void)Value::fromPlist(good.left(n));
}

#include "BundleInfo.h"
#include "Files.h"
#include "UserDefaults.h"

TEST(UserDefaults, PersistsAtomicallyAndReadsBack) {
    fnd::UserDefaults &d = fnd::UserDefaults::standard();
    d.setObject(Value("abc"), "SVDeviceToken");
    d.setInteger(2, "VideoModel");
    d.setBool(true, "mcEventHead");
    d.setObject(Value{{"uid", "42"}}, "recordInfo");
    d.reload();  // as a new process would see it
    EXPECT_EQ(d.stringForKey("SVDeviceToken"), "abc");
    EXPECT_EQ(d.integerForKey("VideoModel"), 2);
    EXPECT_TRUE(d.boolForKey("mcEventHead"));
    EXPECT_EQ(d.dictionaryForKey("recordInfo").QVMStringForKey("uid"), "42");
    d.removeObject("SVDeviceToken");
    d.reload();
    EXPECT_TRUE(d.stringForKey("SVDeviceToken").isNull());
    EXPECT_TRUE(d.filePath().contains("/Library/Preferences/"));

    // A corrupt file starts empty instead of failing.
    ASSERT_TRUE(fnd::files::writeAtomically(d.filePath(), "not a plist"));
    d.reload();
    EXPECT_EQ(d.dictionaryRepresentation().count(), 0);
}

TEST(BundleInfo, ReadsTheInfoValues) {
    EXPECT_FALSE(fnd::BundleInfo::market().isEmpty());
    EXPECT_FALSE(fnd::BundleInfo::bundleVersion().isEmpty());
    EXPECT_FALSE(fnd::BundleInfo::bundleIdentifier().isEmpty());
}

#include <random>

// Mutated replies and property lists (flipped, dropped and duplicated bytes) are read or refused,
// never a crash or a hang.
TEST(ValueRobustness, MutatedInputsNeverCrash) {
    Value sample{{"list", Value::array({Value{{"tid", 9007199254740993LL}, {"nick", QString::fromUtf8("歌手")}},
                                        Value{{"pic", Value(QByteArray("\x01\x02", 2))}, {"t", Value::date(1e9)}}})},
                 {"n", 2.5}, {"ok", true}};
    const QList<QByteArray> seeds = {sample.toJson(), sample.toPlist(), sample.toPlist(Value::PlistFormat::Binary)};
    std::mt19937 rng(12345);
    for (const QByteArray &seed : seeds) {
        for (int round = 0; round < 1500; ++round) {
            QByteArray b = seed;
            int edits = 1 + int(rng() % 4);
            for (int e = 0; e < edits && !b.isEmpty(); ++e) {
                int at = int(rng() % b.size());
                switch (rng() % 3) {
                case 0: b[at] = char(rng()); break;
                case 1: b.remove(at, 1 + int(rng() % 8)); break;
                default: b.insert(at, b.mid(int(rng() % b.size()), 1 + int(rng() % 16))); break;
                }
            }
            QString err;
            Value v = seed.startsWith('{') ? Value::fromJson(b, &err) : Value::fromPlist(b, &err);
            if (!err.isEmpty()) {
                EXPECT_TRUE(v.isNull());
            }
        }
    }
}
