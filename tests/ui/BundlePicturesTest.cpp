// Every picture name the app's sources hand to the picture loader is in the bundle: a name the
// bundle lacks draws a crossed grey box where the screen meant a picture. The sources are read as
// text; the names come from
//  - the loader's calls and the app's helpers that pass a name on to it,
//  - the tables, variables and name functions those calls read their names from,
//  - every literal file name of a picture,
// and names built at run time from a pattern are checked through their expansions below.
#include "TestSupport.h"

#include "Image.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Calls that take a picture name: the loader, and helpers of the screens that hand their name
// argument to it.
const char *const kLoaderCalls[] = {"Image::named",   "decoration",   "setBackground",          "showButton",
                                    "actionButton",   "controlButton", "PYXRefreshTableHeaderView",
                                    "PYXMoreTableTailView", "setStrImgBackgroundName", "setStrImgMiddleName"};

// Names built at run time from a pattern, with every value the code fills in.
const QHash<QString, QStringList> &expansions() {
    static const QHash<QString, QStringList> table{
        {"tab_%1", {"0", "1", "2", "3", "4", "5"}},
        {"weibo_rank%1", {"1", "2", "3"}},
        // The looks' textures, by the names the filters ask for.
        {"XJ_Filters.bundle/%1.png",
         {"amaroMap", "blackboard1024", "inkwellMap", "lomoMap", "overlayMap", "riseMap", "valenciaGradientMap",
          "valenciaMap", "vignetteMap", "waldenMap"}},
    };
    return table;
}

// Literals in those places that are not picture names: a dictionary key read inside a loader
// call, and the file names uploads, temporary files and mail attachments go by.
const QSet<QString> kNotPictures{"IconFile", "file.png", "Photo.png", "liveTemp_upload.jpg", "/liveTemp_upload.jpg", "%1.jpg"};

struct Source {
    QString path;
    QString code;   // comments blanked, offsets kept
};

// Blanks comments (keeping line breaks) so that names in prose are not taken for code.
QString withoutComments(const QString &text) {
    QString out = text;
    const int n = int(out.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = out[i];
        if (c == '"' || c == '\'') {
            for (++i; i < n && out[i] != c; ++i)
                if (out[i] == '\\')
                    ++i;
        } else if (c == '/' && i + 1 < n && out[i + 1] == '/') {
            for (; i < n && out[i] != '\n'; ++i)
                out[i] = ' ';
        } else if (c == '/' && i + 1 < n && out[i + 1] == '*') {
            for (; i + 1 < n && !(out[i] == '*' && out[i + 1] == '/'); ++i)
                if (out[i] != '\n')
                    out[i] = ' ';
            if (i + 1 < n)
                out[i] = out[i + 1] = ' ';
        }
    }
    return out;
}

QList<Source> appSources() {
    QList<Source> list;
    for (const char *folder : {"src", "DareVizozu", "SNSCenter"}) {
        QDirIterator it(sv::test::sourceDir() + "/" + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                list.push_back({f.fileName(), withoutComments(QString::fromUtf8(f.readAll()))});
        }
    }
    return list;
}

// The text between the bracket at `open` and its partner (strings skipped); empty when unbalanced.
QString balanced(const QString &code, int open) {
    const QChar o = code[open], c = o == '(' ? ')' : o == '{' ? '}' : ']';
    int depth = 0;
    for (int i = open; i < code.size(); ++i) {
        if (code[i] == '"') {
            for (++i; i < code.size() && code[i] != '"'; ++i)
                if (code[i] == '\\')
                    ++i;
        } else if (code[i] == o) {
            ++depth;
        } else if (code[i] == c && --depth == 0) {
            return code.mid(open + 1, i - open - 1);
        }
    }
    return {};
}

// The picture-like string literals of `text`: no spaces, ASCII, starting with a letter or "/".
QStringList pictureLiterals(const QString &text) {
    static const QRegularExpression literal(R"re("([A-Za-z/][A-Za-z0-9_./@%-]*)")re");
    QStringList out;
    for (auto m = literal.globalMatch(text); m.hasNext();)
        out << m.next().captured(1);
    return out;
}

// A name read through a table, variable or function is taken when it has a picture's shape:
// words joined by "_", a picture's extension or "@2x" (the tables also hold titles and keys).
QStringList pictureShaped(const QStringList &names) {
    static const QRegularExpression shape(R"(_|@2x|\.(png|jpg|jpeg)$)");
    QStringList out;
    for (const QString &n : names)
        if (shape.match(n).hasMatch())
            out << n;
    return out;
}

// `text` without its brace blocks (the lambdas passed beside a name).
QString withoutBlocks(const QString &text) {
    QString out;
    int depth = 0;
    for (const QChar c : text) {
        if (c == '{')
            ++depth;
        if (depth == 0)
            out += c;
        if (c == '}' && depth > 0)
            --depth;
    }
    return out;
}

int lineOf(const QString &code, int offset) { return int(code.left(offset).count('\n')) + 1; }

struct Use {
    QString name, where;
};

// Collects the names: see the file's head.
QList<Use> namedPictures(const QList<Source> &sources) {
    QList<Use> uses;
    QString calls;
    for (const char *c : kLoaderCalls)
        calls += (calls.isEmpty() ? "" : "|") + QRegularExpression::escape(QString::fromLatin1(c));
    const QRegularExpression call("\\b(?:" + calls + ")\\s*\\(");
    const QRegularExpression fileName(R"re("([A-Za-z0-9_./@%-]+\.(?:png|jpg|jpeg))")re");
    const QRegularExpression identifier(R"(\b([A-Za-z_]\w*)\b)");

    // Functions that return a name: their bodies, by name, for calls inside the loader's arguments.
    QHash<QString, QStringList> functionNames;
    const QRegularExpression function(R"(\b(\w+)::(\w+)\s*\([^;{)]*\)\s*(?:const\s*)?\{)");
    for (const Source &s : sources)
        for (auto m = function.globalMatch(s.code); m.hasNext();) {
            const auto f = m.next();
            if (f.captured(2).endsWith("Name") || f.captured(2).endsWith("Image"))
                functionNames[f.captured(2)] += pictureShaped(pictureLiterals(balanced(s.code, int(f.capturedEnd()) - 1)));
        }

    for (const Source &s : sources) {
        const QString where = s.path.mid(sv::test::sourceDir().size() + 1);
        for (auto m = fileName.globalMatch(s.code); m.hasNext();) {
            const auto f = m.next();
            uses.push_back({f.captured(1), where + ":" + QString::number(lineOf(s.code, int(f.capturedStart())))});
        }
        for (auto m = call.globalMatch(s.code); m.hasNext();) {
            const auto c = m.next();
            const QString args = withoutBlocks(balanced(s.code, int(c.capturedEnd()) - 1));
            const QString at = where + ":" + QString::number(lineOf(s.code, int(c.capturedStart())));
            for (const QString &name : pictureLiterals(args))
                uses.push_back({name, at});
            // What the arguments read: a table, list or variable of this file given literals, or
            // a function returning a name.
            QSet<QString> ids;
            for (auto i = identifier.globalMatch(args); i.hasNext();)
                ids.insert(i.next().captured(1));
            for (const QString &id : ids) {
                if (id.size() < 3 || id == "QStringLiteral" || id == "QString" || id == "fromLatin1" || id == "ui" ||
                    id == "Image" || id == "named")
                    continue;
                for (const QString &name : functionNames.value(id))
                    uses.push_back({name, at + " via " + id + "()"});
                const QRegularExpression given("\\b" + QRegularExpression::escape(id) +
                                               R"((?:\[[^\]]*\])*\s*(?:=(?!=)|\+=|<<)\s*([^;]*);)");
                for (auto g = given.globalMatch(s.code); g.hasNext();)
                    for (const QString &name : pictureShaped(pictureLiterals(g.next().captured(1))))
                        uses.push_back({name, at + " via " + id});
                // A table of records the argument picks one of (`hat = hats[i]`).
                const QRegularExpression picked("\\b" + QRegularExpression::escape(id) + R"(\s*=\s*(\w+)\s*\[)");
                for (auto g = picked.globalMatch(s.code); g.hasNext();) {
                    const QString table = g.next().captured(1);
                    const QRegularExpression rows("\\b" + table + R"(\s*(?:\[[^\]]*\])+\s*=\s*([^;]*);)");
                    for (auto r = rows.globalMatch(s.code); r.hasNext();)
                        for (const QString &name : pictureShaped(pictureLiterals(r.next().captured(1))))
                            uses.push_back({name, at + " via " + table});
                }
            }
        }
    }
    return uses;
}

// The names a use stands for: its expansions when it is a pattern.
QStringList resolved(const QString &name) {
    if (!name.contains('%'))
        return {name};
    QStringList out;
    for (const QString &value : expansions().value(name))
        out << QString(name).replace("%1", value);
    return out;
}

}  // namespace

TEST(BundlePictures, EveryNameTheSourcesLoadIsInTheBundle) {
    const QList<Source> sources = appSources();
    ASSERT_GT(sources.size(), 500);
    const QList<Use> uses = namedPictures(sources);
    // The scan still sees the loader's calls and a name from each kind of place.
    QSet<QString> seen;
    for (const Use &u : uses)
        seen.insert(u.name);
    for (const char *known : {"nav_back", "player_pause1", "setting_about", "findSong_purple.png", "weibo_write_pressed",
                              "DareVizozu_time_3", "tishiDenglu.png", "DareVizozu_play_stop"})
        EXPECT_TRUE(seen.contains(known)) << known << " is no longer seen by the scan";

    ui::Image::clearCache();
    QSet<QString> reported;
    for (const Use &u : uses) {
        if (kNotPictures.contains(u.name) || reported.contains(u.name))
            continue;
        const QStringList names = resolved(u.name);
        EXPECT_FALSE(names.isEmpty()) << "\"" << u.name.toStdString() << "\" (" << u.where.toStdString()
                                      << ") is built at run time: list its values in expansions()";
        for (const QString &name : names)
            if (ui::Image::named(name).isPlaceholder()) {
                reported.insert(u.name);
                ADD_FAILURE() << "\"" << name.toStdString() << "\" is missing from the bundle (" << u.where.toStdString() << ")";
            }
    }
}

TEST(BundlePictures, CommentsAndBracketsAreReadAsCode) {
    const QString code = withoutComments("a(\"x\") // b(\"y\")\n/* \"z\" */ c(\"(\", d(e)) \"w\"");
    EXPECT_FALSE(code.contains("\"y\""));
    EXPECT_FALSE(code.contains("\"z\""));
    EXPECT_EQ(code.count('\n'), 1);
    const int open = int(code.indexOf("c(")) + 1;
    EXPECT_EQ(balanced(code, open), "\"(\", d(e)");
    EXPECT_EQ(pictureLiterals("f(\"player_dot\", \"两个字\", \"has space\")"), QStringList{"player_dot"});
    EXPECT_EQ(pictureShaped({"title", "player_dot", "Icon.png", "a@2x", "QQ"}), (QStringList{"player_dot", "Icon.png", "a@2x"}));
    EXPECT_EQ(withoutBlocks("1, \"n\", [] { f(\"x\"); }, 2"), "1, \"n\", [] , 2");
}
