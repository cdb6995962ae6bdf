// The service's logic without HTTP: reading requests, keeping chats, keeping secrets.
#include "apirequest.h"
#include "chatrecord.h"
#include "logline.h"
#include "memorysessionstore.h"
#include "modelsettings.h"
#ifdef TAVRIN_WITH_REDIS
#include "redissessionstore.h"
#endif

#include <QtTest>

class TestServerCore final : public QObject
{
    Q_OBJECT

private slots:
    void clientAddress_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QByteArray>("forwardedFor");
        QTest::addColumn<QByteArray>("realIp");
        QTest::addColumn<QString>("expected");
        // Trusted: 127.0.0.1 and 10.0.0.0/8.
        QTest::newRow("untrusted peer's header ignored") << "192.0.2.9" << QByteArray("1.2.3.4") << QByteArray("5.6.7.8") << "192.0.2.9";
        QTest::newRow("proxy names the client") << "127.0.0.1" << QByteArray("198.51.100.7") << QByteArray() << "198.51.100.7";
        QTest::newRow("client's own forgery skipped") << "127.0.0.1" << QByteArray("6.6.6.6, 198.51.100.7, 10.1.2.3") << QByteArray() << "198.51.100.7";
        QTest::newRow("real ip when no forwarded for") << "10.0.0.2" << QByteArray() << QByteArray("203.0.113.5") << "203.0.113.5";
        QTest::newRow("garbage falls back to real ip") << "127.0.0.1" << QByteArray("nonsense") << QByteArray("203.0.113.5") << "203.0.113.5";
        QTest::newRow("nothing forwarded") << "127.0.0.1" << QByteArray() << QByteArray() << "127.0.0.1";
        QTest::newRow("mapped ipv4 peer") << "::ffff:127.0.0.1" << QByteArray("198.51.100.7") << QByteArray() << "198.51.100.7";
    }
    void clientAddress()
    {
        QFETCH(QString, peer);
        QFETCH(QByteArray, forwardedFor);
        QFETCH(QByteArray, realIp);
        QFETCH(QString, expected);
        QString bad;
        const ApiRequest::Subnets trusted =
            ApiRequest::subnetsOf({QStringLiteral("127.0.0.1"), QStringLiteral("10.0.0.0/8")}, &bad);
        QVERIFY(bad.isEmpty());
        QCOMPARE(ApiRequest::clientAddress(QHostAddress(peer), forwardedFor, realIp, trusted),
                 QHostAddress(expected));
        QVERIFY(ApiRequest::subnetsOf({QStringLiteral("10.0.0.0/8"), QStringLiteral("proxy")}, &bad).isEmpty());
        QCOMPARE(bad, QStringLiteral("proxy"));
    }

    void requestValues_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("acceptLanguage");
        QTest::addColumn<bool>("errorsValid");
        QTest::addColumn<int>("errorCount");
        QTest::addColumn<int>("language");
        QTest::newRow("plain") << QByteArray("{}") << QByteArray() << true << 0 << 0;
        QTest::newRow("header's first choice") << QByteArray("{}") << QByteArray("zh-TW;q=0.9, en") << true << 0 << 2;
        QTest::newRow("lang beats header") << QByteArray(R"({"lang":"zh-CN"})") << QByteArray("en") << true << 0 << 1;
        QTest::newRow("errors listed") << QByteArray(R"({"compile_errors":["a","b"]})") << QByteArray() << true << 2 << 0;
        QTest::newRow("errors not a list") << QByteArray(R"({"compile_errors":"a"})") << QByteArray() << false << 0 << 0;
        QTest::newRow("error not a string") << QByteArray(R"({"compile_errors":[1]})") << QByteArray() << false << 0 << 0;
    }
    void requestValues()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, acceptLanguage);
        QFETCH(bool, errorsValid);
        QFETCH(int, errorCount);
        QFETCH(int, language);
        const QJsonObject object = QJsonDocument::fromJson(body).object();
        const std::optional<QStringList> errors = ApiRequest::compileErrorsOf(object);
        QCOMPARE(errors.has_value(), errorsValid);
        QCOMPARE(errors.value_or(QStringList()).size(), errorCount);
        QCOMPARE(int(ApiRequest::languageOf(object, acceptLanguage)), language);
        QVERIFY(ApiRequest::quotesCompilerMessages("x.mq5(12,5) : error 256: undeclared"));
        QVERIFY(!ApiRequest::quotesCompilerMessages("RSI 14, overbought 70"));
    }

    void chatRecordRoundTrip()
    {
        ChatRecord chat;
        chat.kind = {ProgramKind::Platform::Mql5, ProgramKind::Type::ExpertAdvisor};
        chat.language = ReplyTexts::Language::TraditionalChinese;
        chat.idea = TradingIdea().refinedBy(QStringLiteral("RSI 21 overbought 75 lots 0.3"));
        chat.hasProgram = true;
        chat.history.remember(QStringLiteral("RSI 21 “引号”"), QStringLiteral("int OnInit() {}"));
        chat.lastUseMs = 1700000000123;
        const std::optional<ChatRecord> back = ChatRecord::fromJson(chat.toJson());
        QVERIFY(back);
        QCOMPARE(back->toJson(), chat.toJson());
        QCOMPARE(back->idea.summary(), chat.idea.summary());
        QVERIFY(!ChatRecord::fromJson(R"({"platform":"MT6","code_type":"ea"})"));
        QVERIFY(!ChatRecord::fromJson("not json"));
    }

    void credentialsScrubbed_data()
    {
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QByteArray>("apiKey");
        QTest::newRow("root") << "http://user:pw%40x@gpu:8000/v1" << "" << "http://***@gpu:8000" << QByteArray();
        QTest::newRow("network error") << "http://u:s3cret@h:1" << "Error transferring http://u:s3cret@h:1/v1/models - server replied: Not Found" << "Error transferring http://***@h:1/v1/models - server replied: Not Found" << QByteArray();
        QTest::newRow("bare password echoed") << "https://u:s3cret@h" << "bad key s3cret" << "bad key ***" << QByteArray();
        QTest::newRow("no credentials") << "http://h:1/v1" << "" << "http://h:1" << QByteArray();
        QTest::newRow("api key echoed") << "http://h:1" << "Incorrect API key: sk-live-42. Bearer sk-live-42" << "Incorrect API key: ***. Bearer ***" << QByteArray("sk-live-42");
    }
    void credentialsScrubbed()
    {
        QFETCH(QString, baseUrl);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(QByteArray, apiKey);
        ModelSettings settings;
        settings.serverRoot = ModelSettings::rootOf(baseUrl);
        settings.apiKey = apiKey;
        QCOMPARE(text.isEmpty() ? settings.shownRoot() : settings.scrubbed(text), expected);
    }

    void logLineEscaped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "POST /api/chat 200 session=1a2b" << "POST /api/chat 200 session=1a2b";
        QTest::newRow("forged line") << "GET /x\r\nPOST /api/chat 200" << "GET /x\\r\\nPOST /api/chat 200";
        QTest::newRow("tab and escape") << "a\tb\x1b[31m" << "a\\tb\\u001b[31m";
        QTest::newRow("unicode line breaks") << QString::fromUtf16(u"a\u2028b\u0085c") << "a\\u2028b\\u0085c";
        QTest::newRow("chinese kept") << QString::fromUtf16(u"会话 a") << QString::fromUtf16(u"会话 a");
    }
    void logLineEscaped()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(LogLine::escaped(text), expected);
    }

    // Locks, the cap and expiry of the store a single instance uses.
    void memoryStore()
    {
        MemorySessionStore store(60 * 1000, 2);
        QStringList ids;
        for (int i = 0; i < 3; ++i) {
            store.open({}, [&ids](SessionStore::Outcome outcome, const QString &id) {
                QCOMPARE(outcome, SessionStore::Outcome::Done);
                ids.append(id);
            });
            if (i == 0)
                store.acquire(ids.first(), [](SessionStore::Outcome, const ChatRecord &) {});
        }
        QList<SessionStore::Outcome> outcomes;
        const auto note = [&outcomes](SessionStore::Outcome outcome, const auto &) { outcomes.append(outcome); };
        // The generating chat outlived the cap; the idle second one made room.
        for (const QString &id : ids)
            store.acquire(id, note);
        QCOMPARE(outcomes, (QList{SessionStore::Outcome::Busy, SessionStore::Outcome::Unknown,
                                  SessionStore::Outcome::Done}));
        ChatRecord kept;
        kept.history.program = QStringLiteral("kept");
        store.release(ids.first(), kept, [](bool) {});
        bool running = true;
        store.control(ids.first(), SessionStore::Control::End, [&running](SessionStore::Outcome, bool wasRunning) { running = wasRunning; });
        QVERIFY(!running);
        store.control(ids.first(), SessionStore::Control::Cancel, note);
        QCOMPARE(outcomes.last(), SessionStore::Outcome::Unknown);
    }

#ifdef TAVRIN_WITH_REDIS
    void redisAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("full") << "redis://10.0.0.5:6380/3" << "redis://10.0.0.5:6380/3";
        QTest::newRow("defaults") << "redis://cache" << "redis://cache:6379/0";
        QTest::newRow("ipv6") << "redis://[::1]:7000" << "redis://[::1]:7000/0";
        QTest::newRow("bad port") << "redis://h:70000" << "";
        QTest::newRow("other scheme") << "http://h:6379" << "";
        QTest::newRow("memory") << "memory" << "";
    }
    void redisAddress()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        const std::optional<RedisAddress> address = RedisAddress::parse(url);
        QCOMPARE(address ? address->toString() : QString(), expected);
    }
#endif
};

QTEST_GUILESS_MAIN(TestServerCore)
#include "tst_servercore.moc"
