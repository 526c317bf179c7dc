// Malformed conversations from the server: ids that are no numbers, times of 0 or far ahead, a
// 100,000-character text, control and right-to-left marks, and the same message twice. The chat
// shows what it can once each, keeps asking on its 5 s poll with a numeric cursor, and does not
// fall over.

#include "ChatFixture.h"

#include <QRegularExpression>

namespace {

class BadMessagesTest : public ChatTest {
protected:
    QJsonObject message(const QString &id, const QString &time, const QString &text) const {
        return QJsonObject{{"id", id}, {"from", bella}, {"to", "42"}, {"crtime", time}, {"type", "0"},
                           {"message", text}, {"isread", "0"}, {"from_nickname", "bella"}, {"to_nickname", "singer"}};
    }
    void serve(const QJsonArray &msgs) {
        server->setJson(sv::test::apiPath(QStringLiteral("content.pm.getmessage")),
                        QJsonDocument(QJsonObject{{"result", "ok"}, {"count", QString::number(msgs.size())}, {"page", "1"},
                                                  {"total", QString::number(msgs.size())}, {"msgs", msgs}})
                            .toJson(QJsonDocument::Compact));
    }
};

}  // namespace

TEST_F(BadMessagesTest, MalformedMessagesShowOnceAndThePollGoesOn) {
    const QString now = QString::number(QDateTime::currentSecsSinceEpoch());
    const QString huge(100000, QChar(u'长'));
    const QString marks = QStringLiteral("a\u0001b\u202Ec\u200Fd\te");
    serve(QJsonArray{message("abc", now, "不是数字"), message("12x", now, "半个数字"), message("900", "0", "零点"),
                     message("901", "99999999999", "很久以后"), message("902", now, huge), message("903", now, marks),
                     message("903", now, marks), message("904", now, "最后")});
    open(0);
    ASSERT_TRUE(settled());
    const QStringList shown = texts();
    for (const char *text : {"零点", "很久以后", "最后"})
        EXPECT_EQ(shown.count(QString::fromUtf8(text)), 1) << text;
    EXPECT_EQ(shown.count(huge), 1);
    EXPECT_LE(shown.count(marks), 1) << "the same message id twice shows once";
    ui::View::flushLayouts();
    ui::Screenshot::save(window->rootViewController()->view(), artifact("chat-malformed.png"));

    // The same page again on the next poll: nothing doubles, and the cursor sent is a number.
    const qsizetype before = chat->chatArray().size();
    fnd::Scheduler::instance().advance(5);
    ASSERT_TRUE(settled());
    ASSERT_GE(polls().size(), 2);
    const QString minid = polls().back().queryValue("minid");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]*$")).match(minid).hasMatch()) << minid.toStdString();
    EXPECT_EQ(chat->chatArray().size(), before);

    // A reply that is no conversation at all changes nothing either.
    server->setJson(sv::test::apiPath(QStringLiteral("content.pm.getmessage")), R"({"result":"ok","msgs":"none"})");
    fnd::Scheduler::instance().advance(5);
    ASSERT_TRUE(settled());
    EXPECT_EQ(chat->chatArray().size(), before);
    fnd::Scheduler::instance().advance(5);
    ASSERT_TRUE(settled());
    EXPECT_GE(polls().size(), 4);
}
