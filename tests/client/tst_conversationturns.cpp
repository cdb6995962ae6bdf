#include "client/conversation/conversation.h"
#include "support/faketransport.h"
#include "support/testenvironment.h"

#include <QSignalSpy>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

const QString kFirst = u"int OnInit() { return 0; }\n// lots 0.05\n"_s;
const QString kSecond = u"int OnInit() { return 0; }\n// lots 0.1, break even\n"_s;

QStringList contents(const QList<ChatTurn> &history)
{
    QStringList said;
    for (const ChatTurn &turn : history)
        said << turn.content;
    return said;
}

} // namespace

// What the code generator is told of a chat comes from its turns: the requests and the
// programs as written, none that another took the place of, and the program a request changes.
class TestConversationTurns final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The chat is kept once as a request goes out, already holding it, and once as its answer
    // comes in with all it brought (the save's word among it); never while it waits.
    void keptOncePerStep()
    {
        auto *transport = new FakeTransport;
        Conversation chat(transport, {1000, 1000});
        chat.setProgramName(u"Cross"_s);
        chat.setCodeGenerator({CodeGeneratorInUse::Kind::Model, {}, {u"http://user:secret@10.0.0.5:8000/v1"_s, u"coder-7b"_s, {}}});
        chat.start(u"http://127.0.0.1:1"_s);
        QTRY_VERIFY(chat.isLive());
        QSignalSpy changed(&chat, &Conversation::changed);
        QCOMPARE(chat.send(u"An EA"_s), Conversation::SendOutcome::Sent);
        QCOMPARE(changed.size(), 1);
        StoredChat kept;
        chat.keepInto(kept);
        QCOMPARE(kept.requestInFlight, u"An EA"_s);
        Q_EMIT transport->streamed();
        transport->answer(kFirst);
        QCOMPARE(changed.size(), 2);
        chat.keepInto(kept);
        QVERIFY(kept.requestInFlight.isEmpty());
        QVERIFY(StoredChats::entriesOf(kept).constLast().text.startsWith(u"Invalid platform path!"_s));
        // The answer is kept with what wrote it, its address without the password.
        const auto answer = std::find_if(kept.events.cbegin(), kept.events.cend(),
                                         [](const ChatEvent &event) { return event.type == ChatEvent::Type::Answer; });
        QVERIFY(answer != kept.events.cend());
        QCOMPARE(answer->name, u"model coder-7b at 10.0.0.5:8000"_s);
    }

    // After "Use this version", Regenerate, Edit and a chat the service forgot all change the
    // chosen version, and a replaced turn is told no more.
    void replacedAndForgottenTurns_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("regenerate") << u"brevan:regenerate:"_s;
        QTest::newRow("edit") << u"brevan:edit:"_s;
        QTest::newRow("forgotten") << QString();
    }
    void replacedAndForgottenTurns()
    {
        QFETCH(QString, then);
        auto *transport = new FakeTransport;
        Conversation chat(transport, {1000, 1000});
        QList<ChatEntry> entries;
        connect(&chat, &Conversation::entryAdded, this, [&entries](int, const ChatEntry &entry) { entries << entry; });
        connect(&chat, &Conversation::transcriptCleared, this, [&entries] { entries.clear(); });
        chat.setChoice({Protocol::Platform::Mt4, Protocol::ProgramType::ExpertAdvisor});
        chat.setProgramName(u"Cross"_s);
        chat.start(u"http://127.0.0.1:1"_s);
        QTRY_VERIFY(chat.isLive());
        const auto ask = [&](const QString &request, const QString &program) {
            QCOMPARE(chat.send(request), Conversation::SendOutcome::Sent);
            transport->answer(program);
        };
        ask(u"An EA"_s, kFirst);
        ask(u"add a break even"_s, kSecond);
        chat.useVersion(0);
        ask(u"take profit 100"_s, u"// tp 100\n"_s);
        QCOMPARE(transport->posted.constLast().currentProgram, kFirst);
        const auto linkOf = [&entries](const QString &prefix) {
            for (auto entry = entries.crbegin(); entry != entries.crend(); ++entry) {
                for (const ChatEntry::Link &link : entry->links) {
                    if (link.href.startsWith(prefix))
                        return link.href;
                }
            }
            return QString();
        };
        const qsizetype opened = transport->opened.size();
        if (then.isEmpty()) {
            chat.send(u"stop loss 40"_s);
            transport->forget();
        } else {
            QVERIFY(chat.activate(linkOf(then)));
            if (then.endsWith(u"edit:"_s))
                chat.send(u"take profit 120"_s);
        }
        QCOMPARE(transport->opened.size(), opened + 1);
        const ChatSeed &seed = transport->opened.constLast();
        QStringList told{u"An EA"_s, kFirst, u"add a break even"_s, kSecond};
        if (then.isEmpty()) // the turn on its way is sent again, after all that was answered
            told << u"take profit 100"_s << u"// tp 100\n"_s;
        QCOMPARE(contents(seed.history), told);
        QCOMPARE(seed.currentProgram, then.isEmpty() ? u"// tp 100\n"_s : kFirst);
        // The session was given the program: the request need not carry it again.
        QCOMPARE(transport->posted.constLast().currentProgram, QString());
        if (then.isEmpty())
            return;
        // A second replacement tells of the first no more.
        transport->answer(kSecond);
        QVERIFY(chat.activate(linkOf(u"brevan:regenerate:"_s)));
        QCOMPARE(contents(transport->opened.constLast().history), (QStringList{u"An EA"_s, kFirst, u"add a break even"_s, kSecond}));
        QCOMPARE(transport->opened.constLast().currentProgram, kFirst);
    }
};

BREVAN_CORE_TEST_MAIN(TestConversationTurns)
#include "tst_conversationturns.moc"
