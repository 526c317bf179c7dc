// The song search against the local server: the half-second delay on the test clock, one search
// at a time, the singer strip, results and their pages, clearing, and hostile search text.

#include "BrisaTableView.h"
#include "KBaseViewController.h"
#include "KSongSearchTableView.h"
#include "ScreenCommon.h"
#include "Screenshot.h"
#include "ScrollView.h"
#include "Song.h"
#include "SongSearchIndex.h"
#include "SongSearchViewController.h"
#include "StudioTestEnv.h"
#include "TestSupport.h"
#include "TextField.h"
#include "UIAsyncImageView.h"
#include "UiTestSupport.h"
#include "kUISearchBar.h"

#include <QLineEdit>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

using sv::test::StudioTestEnv;
using sv::test::waitUntil;

namespace {
// Writes count songs as JSON objects without the enclosing brackets, numbered from first: songs(2,
// 900) gives the ids 900 and 901. The caller adds the brackets, and a count of 0 gives empty text.
QByteArray songs(int count, int first) {
    QByteArray list;
    for (int i = 0; i < count; ++i)
        list += QByteArray(i ? "," : "") + R"({"bzid": ")" + QByteArray::number(first + i) + R"(", "name": "甜蜜蜜)" +
                QByteArray::number(first + i) + R"(", "singer": "邓丽君", "type": "mp3", "size": "30477"})";
    return list;
}

// A hit of 0 means "as many as are sent", while any other value lets the reply claim more pages
// than it holds. Song ids start at pn * 100, so page 1 has 100 onwards and page 2 has 200 onwards,
// and pages of up to 100 songs never share an id. The "other" group is left out when it is empty.
QByteArray answer(int songCount, int singerCount, int hit = 0, int pn = 1, const QByteArray &other = {}) {
    QByteArray singers;
    for (int i = 0; i < singerCount; ++i)
        singers += QByteArray(i ? "," : "") + R"({"name": "歌手)" + QByteArray::number(i) + R"(", "image": "", "count": "3"})";
    return R"({"song": {"hitinfo": {"hit": ")" + QByteArray::number(hit ? hit : songCount) +
           R"(", "rn": "20", "pn": ")" + QByteArray::number(pn) + R"("}, "songs": [)" + songs(songCount, pn * 100) + "]" +
           (other.isEmpty() ? QByteArray() : R"(, "other": {"title": "你可能想找", "songs": [)" + other + "]}") +
           R"(}, "singer": {"singer": [)" + singers + "]}}";
}

// The route handler runs on the server thread, so the queries and the body are shared under the
// mutex and hold is atomic. Tests go through asked, lastQuery and setBody, which take the lock.
struct Search : ::testing::Test {
    StudioTestEnv env;
    std::atomic<bool> hold{false};
    QByteArray body = answer(3, 1);
    QList<QString> queries;   // what each search asked, in order (server thread writes, test reads after waits)
    std::mutex mutex;

    void SetUp() override {
        // The query is recorded before the hold, so asked() already counts a search whose reply is
        // still kept back. The hold ends by itself after 2000 rounds of 5 ms, about 10 s, so a
        // forgotten flag cannot block the server for good.
        env.server().setRoute("*", StudioTestEnv::pathFor("content.search.search_all"), [this](const sv::dev::DevServer::Request &r) {
            {
                // The lock lives in a block of its own and is free again before the sleeping loop.
                // Held across the loop, it would block asked() in the test for as long as the
                // reply is kept back.
                std::lock_guard lock(mutex);
                queries << r.queryValue("query");
            }
            // A held reply keeps the search in flight until the test lets it go.
            for (int i = 0; i < 2000 && hold.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            sv::dev::DevServer::Reply reply;
            // The body is read after the hold, so a setBody made while a search is in flight still
            // decides its reply.
            std::lock_guard lock(mutex);
            reply.body = body;
            return reply;
        });
    }
    // Lets a kept-back reply go when a test ends early on a failed assertion with hold still set.
    void TearDown() override { hold = false; }
    int asked() {
        std::lock_guard lock(mutex);
        return int(queries.size());
    }
    QString lastQuery() {
        std::lock_guard lock(mutex);
        return queries.isEmpty() ? QString() : queries.last();
    }
    void setBody(const QByteArray &b) {
        std::lock_guard lock(mutex);
        body = b;
    }
    // The factory makes the screen from its name, so the result has to be cast. A failed cast is
    // reported here but still returns null.
    SongSearchViewController *open() {
        auto *screen = ScreenFactory::create(QStringLiteral("SongSearchViewController"));
        KBaseViewController::lastPushed = screen;
        common::pushView(env.root(), screen);
        auto *search = qobject_cast<SongSearchViewController *>(screen);
        EXPECT_TRUE(search);
        return search;
    }
    // Sends one key event per character, so typing "abc" is three edits of the field and not one.
    static void type(SongSearchViewController *s, const QString &text) {
        QTest::keyClicks(s->searchBar()->textField()->lineEdit(), text);
    }
    static void backspace(SongSearchViewController *s) {
        QTest::keyClick(s->searchBar()->textField()->lineEdit(), Qt::Key_Backspace);
    }
    // Is true at once when no search has started, so tests wait for asked() to rise before they
    // rely on it.
    bool answered(SongSearchViewController *s) {
        return waitUntil([&] { return !s->isSearching(); }, 20);
    }
};
}  // namespace

TEST(SearchText, IsCleanedAndBounded) {
    const QString longText(10000, QChar(u'歌'));
    // White space goes inside the text as well as around it, and so do control characters, the
    // zero-width space and a lone surrogate. Signs such as & and % stay, since escaping belongs to
    // the request. The limit counts characters and not UTF-16 units: 49 letters and one microphone
    // make 50 in 51 units, and the second microphone is dropped whole.
    const struct {
        QString typed, sent;
    } cases[] = {
        {QStringLiteral(" 月亮 代表\t我的心 "), QStringLiteral("月亮代表我的心")},
        {QStringLiteral("   "), QString()},
        {QStringLiteral("a\u0000b\u0007c\u001bd\u007f\u200be\nf"), QStringLiteral("abcdef")},
        {QStringLiteral("&query=x%20#y"), QStringLiteral("&query=x%20#y")},
        {longText, QString(SongSearchViewController::kMaxSearchLength, QChar(u'歌'))},
        // A character outside the basic plane counts once and is never cut in half.
        {QString(49, QChar(u'a')) + QString::fromUcs4(U"\U0001F3A4\U0001F3A4"), QString(49, QChar(u'a')) + QString::fromUcs4(U"\U0001F3A4")},
        {QString(QChar(0xD800)) + QStringLiteral("x"), QStringLiteral("x")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SongSearchViewController::searchTerm(c.typed), c.sent) << c.typed.left(20).toStdString();
}

TEST_F(Search, FastKeystrokesSendOneRequestHalfASecondAfterTheLast) {
    auto *s = open();
    ASSERT_TRUE(s);
    type(s, QStringLiteral("abc"));
    EXPECT_FALSE(s->searchTableView()->isHidden());
    StudioTestEnv::advance(0.4);
    EXPECT_EQ(asked(), 0);
    // The new key restarts the half second. At the next check 0.8 s have passed since "abc" but
    // only 0.4 s since "d", so nothing is sent; 0.2 s later the delay is over.
    type(s, QStringLiteral("d"));
    StudioTestEnv::advance(0.4);
    EXPECT_EQ(asked(), 0) << "the delay starts again with each change";
    StudioTestEnv::advance(0.2);
    ASSERT_TRUE(waitUntil([&] { return asked() == 1; }, 20));
    EXPECT_EQ(lastQuery(), QStringLiteral("abcd"));
    ASSERT_TRUE(answered(s));
    EXPECT_EQ(s->searchSongs().size(), 3);
    // Counted again after the answer, so that a late second request for "abc" would show.
    EXPECT_EQ(asked(), 1);
}

TEST_F(Search, OnlySpacesOrChangedSpacesSendNothing) {
    auto *s = open();
    type(s, QStringLiteral("   "));
    StudioTestEnv::advance(1);
    EXPECT_EQ(asked(), 0);
    EXPECT_FALSE(s->hasPendingSearch());

    type(s, QStringLiteral("ab"));
    StudioTestEnv::advance(1);
    ASSERT_TRUE(waitUntil([&] { return asked() == 1; }, 20));
    ASSERT_TRUE(answered(s));
    // The cleaned term is still "ab", the one already searched, so the edit asks nothing new.
    type(s, QStringLiteral(" "));
    StudioTestEnv::advance(1);
    // Work still waiting in the main queue could hide a second request, so the queue is emptied
    // before counting.
    fnd::drainMainQueue();
    EXPECT_EQ(asked(), 1);
}

TEST_F(Search, ASearchTypedWhileOneRunsWaitsForTheNextEdit) {
    auto *s = open();
    // Set before the typing, so the first search is sure to be caught in flight.
    hold = true;
    type(s, QStringLiteral("ab"));
    StudioTestEnv::advance(1);
    ASSERT_TRUE(waitUntil([&] { return asked() == 1; }, 20));
    EXPECT_TRUE(s->isSearching());
    type(s, QStringLiteral("c"));
    StudioTestEnv::advance(1);
    EXPECT_EQ(asked(), 1);
    hold = false;
    ASSERT_TRUE(answered(s));
    EXPECT_EQ(asked(), 1) << "the text typed meanwhile is not searched by itself";
    // The next edit searches the whole field, which is how the "c" typed during the first search
    // gets into the query "abcd".
    type(s, QStringLiteral("d"));
    StudioTestEnv::advance(1);
    ASSERT_TRUE(waitUntil([&] { return asked() == 2; }, 20));
    EXPECT_EQ(lastQuery(), QStringLiteral("abcd"));
}

TEST_F(Search, SingerStripByCount) {
    // Portraits stand 93 pt apart, and each further singer moves the first one 47 pt to the left,
    // about half a step, which keeps the row roughly centred. Three singers sit at 26, 119 and
    // 212. From four on a scrolling table takes over, and firstX is then a place inside the cell.
    const struct {
        int singers;
        bool table;
        double firstX;
    } cases[] = {{1, false, 120}, {2, false, 73}, {3, false, 26}, {4, true, 7.5}};
    auto *s = open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.singers);
        setBody(answer(2, c.singers));
        // Clearing the field forgets the last search.
        s->searchBar()->textField()->lineEdit()->clear();
        type(s, QStringLiteral("x") + QString::number(c.singers));
        StudioTestEnv::advance(1);
        // From the second round on asked() >= 1 is already true, so the singer count is what tells
        // the new answer from the old. This works because each case has a different count.
        ASSERT_TRUE(waitUntil([&] { return asked() >= 1 && !s->isSearching() && int(s->singers().size()) == c.singers; }, 20));
        EXPECT_FALSE(s->singerView()->isHidden());
        const double stripBottom = s->singerView()->frame().bottom();
        EXPECT_DOUBLE_EQ(s->searchTableView()->frame().y(), stripBottom);
        if (c.table) {
            ASSERT_TRUE(s->singerTableView());
            EXPECT_FALSE(s->singerTableView()->isHidden());
            // The plain strip may never have been made or may be left from a smaller count; both
            // are fine as long as it does not show beside the table.
            EXPECT_TRUE(!s->singerScrollView() || s->singerScrollView()->isHidden());
            const QList<ui::View *> cells = s->singerTableView()->visibleViews();
            ASSERT_EQ(cells.size(), 4);
            // Cells sit in a turned table: the second starts 93 pt along the strip.
            EXPECT_NEAR(BrisaTableView::offsetForView(cells.at(1), s->singerTableView()).x() -
                            BrisaTableView::offsetForView(cells.at(0), s->singerTableView()).x(),
                        93, 0.01);
            EXPECT_DOUBLE_EQ(cells.at(0)->viewWithTag(1)->frame().x(), c.firstX);
        } else {
            ASSERT_TRUE(s->singerScrollView());
            EXPECT_FALSE(s->singerScrollView()->isHidden());
            // Only the pictures are collected, so other subviews of the strip do not upset the
            // count or the positions.
            QList<UIAsyncImageView *> portraits;
            for (ui::View *v : s->singerScrollView()->subviews())
                if (auto *p = qobject_cast<UIAsyncImageView *>(v))
                    portraits << p;
            ASSERT_EQ(portraits.size(), c.singers);
            for (int i = 0; i < c.singers; ++i)
                EXPECT_DOUBLE_EQ(portraits.at(i)->frame().x(), c.firstX + 93 * i);
        }
    }
}

TEST_F(Search, ResultsAndSingersOpenTheirLists) {
    // The main songs get the ids 100 and 101 and the other group 900 and 901, which gives the
    // table its second section.
    setBody(answer(2, 1, 0, 1, songs(2, 900)));
    auto *s = open();
    type(s, QStringLiteral("tianmi"));
    StudioTestEnv::advance(1);
    ASSERT_TRUE(waitUntil([&] { return asked() == 1; }, 20));
    ASSERT_TRUE(answered(s));
    KSongSearchTableView *list = s->searchTableView();
    EXPECT_EQ(list->numberOfSectionsInTableView(list), 2);
    EXPECT_EQ(list->numberOfRowsInSection(list, 1), 2);
    EXPECT_EQ(list->otherTitle, QStringLiteral("你可能想找"));
    ui::View::flushLayouts();
    EXPECT_TRUE(ui::Screenshot::save(s->view(), sv::test::artifactDir() + "/studio/search_results.png"));

    list->didSelectRowAtIndexPath(list, ui::IndexPath::make(0, 1));
    ASSERT_TRUE(StudioTestEnv::pushed());
    EXPECT_EQ(StudioTestEnv::pushed()->screenClassName(), QStringLiteral("AccompanyProfileController"));
    // Closes the detail screen so that the portrait is tapped on the search screen.
    common::popView(StudioTestEnv::pushed());

    UIAsyncImageView *portrait = nullptr;
    for (ui::View *v : s->singerScrollView()->subviews())
        if (auto *p = qobject_cast<UIAsyncImageView *>(v))
            portrait = p;
    ASSERT_TRUE(portrait);
    uitest::tapView(portrait);
    ASSERT_TRUE(StudioTestEnv::pushed());
    EXPECT_EQ(StudioTestEnv::pushed()->screenClassName(), QStringLiteral("SongTableViewController"));
    EXPECT_EQ(StudioTestEnv::pushed()->title(), QStringLiteral("歌手0"));
}

TEST_F(Search, PagesAppendOnceAndEmptyPagesToast) {
    // 45 hits at 20 a page leave more to fetch after the first page, so needMore must say yes.
    setBody(answer(20, 0, 45, 1));
    auto *s = open();
    type(s, QStringLiteral("ab"));
    StudioTestEnv::advance(1);
    ASSERT_TRUE(waitUntil([&] { return asked() == 1; }, 20));
    ASSERT_TRUE(answered(s));
    EXPECT_TRUE(s->singerView()->isHidden());
    EXPECT_DOUBLE_EQ(s->searchTableView()->frame().y(), s->searchView()->frame().bottom());
    ASSERT_TRUE(s->needMore(s->searchTableView()));
    setBody(answer(20, 0, 45, 2));
    s->doMore(s->searchTableView());
    // While a page is on its way the list is told there is no more, which keeps further scrolling
    // from asking for the same page twice.
    EXPECT_FALSE(s->needMore(s->searchTableView()));
    ASSERT_TRUE(answered(s));
    EXPECT_EQ(s->searchSongs().size(), 40);
    EXPECT_EQ(lastQuery(), QStringLiteral("ab"));

    // The server still claims 45 hits but sends none. The toast tells the user, and the 40 rows
    // already shown stay.
    setBody(answer(0, 0, 45, 3));
    s->doMore(s->searchTableView());
    ASSERT_TRUE(answered(s));
    EXPECT_EQ(StudioTestEnv::toast(), QStringLiteral("什么也没搜到"));
    EXPECT_EQ(s->searchSongs().size(), 40);
}

TEST_F(Search, ClearingTheFieldEmptiesAndHidesAtOnce) {
    auto *s = open();
    type(s, QStringLiteral("ab"));
    StudioTestEnv::advance(1);
    ASSERT_TRUE(waitUntil([&] { return asked() == 1; }, 20));
    ASSERT_TRUE(answered(s));
    ASSERT_FALSE(s->singerView()->isHidden());
    // The clock does not move after the two key presses, so the rows, the table and the strip must
    // go with the edit itself and not after the search delay.
    backspace(s);
    backspace(s);
    EXPECT_TRUE(s->searchSongs().isEmpty());
    EXPECT_TRUE(s->searchTableView()->isHidden());
    EXPECT_TRUE(s->singerView()->isHidden());
    EXPECT_EQ(s->searchTableView()->numberOfSectionsInTableView(s->searchTableView()), 0);
}

TEST_F(Search, HostileTextIsSentEscapedAndBounded) {
    auto *s = open();
    // Pasted text (the field takes anything a paste brings) reaches the search as it stands.
    const QString text = QStringLiteral("&rn=9999\u0001&x=\u0007") + QString(10000, QChar(u'y'));
    // Unescaped, the "&rn=9999" in the text would become a parameter of its own and change the
    // page size. The check of rn at the end shows that it stays part of the query.
    s->startRTSearch(text);
    StudioTestEnv::advance(1);
    ASSERT_TRUE(waitUntil([&] { return asked() == 1; }, 20));
    ASSERT_TRUE(answered(s));
    EXPECT_EQ(lastQuery(), SongSearchViewController::searchTerm(text));
    // Without the two control characters the text starts with 11 signs, "&rn=9999&x=", and y fills
    // the rest up to the limit.
    EXPECT_EQ(lastQuery().size(), SongSearchViewController::kMaxSearchLength);
    // The search's own request: a picture download may have reached the server after it.
    QString rn;
    for (const auto &r : env.server().requests())
        if (r.path == StudioTestEnv::pathFor("content.search.search_all"))
            rn = r.queryValue("rn");
    EXPECT_EQ(rn, QStringLiteral("20"));
}

TEST_F(Search, FailedSearchToastsAndKeepsRows) {
    auto *s = open();
    type(s, QStringLiteral("ab"));
    StudioTestEnv::advance(1);
    ASSERT_TRUE(answered(s) && asked() == 1);
    ASSERT_EQ(s->searchSongs().size(), 3);
    // The failure is told by the body of the answer, and the screen has to notice it there.
    setBody(R"({"error": "busy", "code": 500, "errmsg": "busy"})");
    type(s, QStringLiteral("c"));
    StudioTestEnv::advance(1);
    ASSERT_TRUE(waitUntil([&] { return asked() == 2; }, 20));
    ASSERT_TRUE(answered(s));
    EXPECT_EQ(StudioTestEnv::toast(), QStringLiteral("网络不给力，请稍后再试"));
    // The three rows belong to the earlier search for "ab"; a failed search for "abc" does not
    // clear them.
    EXPECT_EQ(s->searchSongs().size(), 3);
}
