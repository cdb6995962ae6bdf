// The service's logic without HTTP: reading requests, keeping chats, keeping secrets, and the
// chat road itself, in-process against the offline generator or a fake model server.
#include "apirequest.h"
#include "chatrecord.h"
#include "chatservice.h"
#include "fakemodel.h"
#include "logline.h"
#include "memorysessionstore.h"
#include "modelsettings.h"
#include "modelwriter.h"
#include "offlinegenerator.h"
#include "templatewriter.h"
#ifdef TAVRIN_WITH_REDIS
#include "redissessionstore.h"
#endif

#include "support/testenvironment.h"

#include <QtTest>

namespace {

// The client's side of one request, kept in memory.
struct RecordingSink final : AnswerSink
{
    mutable std::optional<ApiReply> reply;

    void streamIfAccepted() const override { }
    bool isStreamed() const override { return false; }
    void sendEvent(const QByteArray &, const QJsonObject &) const override { }
    void sendKeepAlive() const override { }
    void send(const ApiReply &answer) const override
    {
        if (!reply)
            reply = answer;
    }
    QMetaObject::Connection whenClientGone(QObject *, const std::function<void()> &) const override { return {}; }
};

QJsonObject with(QJsonObject body, const QJsonObject &fields)
{
    for (auto it = fields.begin(); it != fields.end(); ++it)
        body.insert(it.key(), it.value());
    return body;
}

// A chat service as the executable builds one, with the given writer and a memory store.
struct Service final
{
    ChatService chats;

    explicit Service(CodeWriter *writer, qint64 idleLimitMs = 60000, int capacity = 100)
        : chats(new MemorySessionStore(idleLimitMs, capacity), writer) { }

    using Handler = void (ChatService::*)(const QJsonObject &, Protocol::Language, const Sink &);
    std::shared_ptr<RecordingSink> callAsync(Handler handler, const QJsonObject &body, const QString &lang = "en")
    {
        auto sink = std::make_shared<RecordingSink>();
        (chats.*handler)(body, ReplyTexts::languageOf(lang), sink);
        return sink;
    }
    static QJsonObject result(const std::shared_ptr<RecordingSink> &sink)
    {
        return QTest::qWaitFor([&] { return sink->reply.has_value(); }, waitLimitMs) ? sink->reply->body : QJsonObject();
    }
    QString open(const QString &platform = "MT5", const QString &type = "ea", const QString &lang = "en")
    {
        return result(callAsync(&ChatService::startChat, newChatBody(type, platform, lang), lang)).value("session_id").toString();
    }
    QString openSeeded(const QJsonObject &seed, const QString &type, const QString &lang)
    {
        return result(callAsync(&ChatService::startChat, with(newChatBody(type, "MT5", lang), seed), lang)).value("session_id").toString();
    }
    QJsonObject chat(const QString &id, const QString &message, const QString &lang = "en", const QStringList &errors = {})
    {
        return result(callAsync(&ChatService::chat, chatBody(id, message, lang, errors), lang));
    }
};

ModelWriter *modelAt(const QString &url, int timeoutMs = 1000, int concurrency = 4)
{
    ModelSettings settings;
    settings.serverRoot = ModelSettings::rootOf(url);
    settings.model = "fake-model";
    settings.timeoutMs = timeoutMs;
    settings.concurrency = concurrency;
    return new ModelWriter(settings);
}

QString programOf(const QJsonObject &reply)
{
    return reply.value("data").toObject().value("response").toString();
}

} // namespace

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
        QTest::addColumn<int>("language");
        QTest::newRow("plain") << QByteArray("{}") << QByteArray() << 0;
        QTest::newRow("header's first choice") << QByteArray("{}") << QByteArray("zh-TW;q=0.9, en") << 2;
        QTest::newRow("lang beats header") << QByteArray(R"({"lang":"zh-CN"})") << QByteArray("en") << 1;
    }
    void requestValues()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, acceptLanguage);
        QFETCH(int, language);
        const QJsonObject object = QJsonDocument::fromJson(body).object();
        QCOMPARE(int(ApiRequest::languageOf(object, acceptLanguage)), language);
        QVERIFY(ApiRequest::quotesCompilerMessages("x.mq5(12,5) : error 256: undeclared"));
        QVERIFY(!ApiRequest::quotesCompilerMessages("RSI 14, overbought 70"));
    }

    void chatRecordRoundTrip()
    {
        ChatRecord chat;
        chat.kind = {Protocol::Platform::Mt5, Protocol::ProgramType::ExpertAdvisor};
        chat.language = Protocol::Language::TraditionalChinese;
        const offline::Strategy strategy = offline::OfflineGenerator::answer({}, QStringLiteral("RSI 21 overbought 75 lots 0.3, 40 pips stop"),
                                                                             {true, false}, offline::Language::TraditionalChinese).strategy;
        chat.writerState = strategy.toJson();
        chat.history.remember(QStringLiteral("RSI 21 “引号”"), QStringLiteral("int OnInit() {}"));
        chat.lastUseMs = 1700000000123;
        const std::optional<ChatRecord> back = ChatRecord::fromJson(chat.toJson());
        QVERIFY(back);
        QCOMPARE(back->toJson(), chat.toJson());
        QCOMPARE(offline::Strategy::fromJson(back->writerState)->toJson(), strategy.toJson());
        // A record kept before the writer's state was opaque still holds its strategy.
        const QByteArray stored = R"({"platform":"MT5","code_type":"ea","language":"zh-TW","strategy":)"
                                  + QJsonDocument(strategy.toJson()).toJson(QJsonDocument::Compact) + "}";
        QCOMPARE(offline::Strategy::fromJson(ChatRecord::fromJson(stored)->writerState)->toJson(), strategy.toJson());
        // A record of an older service keeps the chat, not its strategy.
        const std::optional<ChatRecord> older = ChatRecord::fromJson(R"({"platform":"MT4","code_type":"ea","idea":{"strategy":2}})");
        QVERIFY(older && older->writerState.isEmpty());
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
                store.acquire(ids.first(), [](SessionStore::Outcome, const ChatRecord &, std::optional<qint64>) {});
        }
        QList<SessionStore::Outcome> outcomes;
        const auto note = [&outcomes](SessionStore::Outcome outcome, const auto &...) { outcomes.append(outcome); };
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

    // Other strategies than the demo conversation's. Two requests try to end the header comment,
    // which names what was not built in the request's words.
    void templateProgram_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("codeType");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QStringList>("inputs");

        QTest::newRow("MT4 indicator") << "MT4" << "indicator" << "MT4 H4 chart: moving average 30 **// escaped(); }"
                                       << QStringList{"InpMaPeriod = 30", "InpMaMethod = MODE_SMA"};
        QTest::newRow("MT4 EA") << "MT4" << "ea" << "RSI周期21，超买80，超卖20，手数0.25"
                                << QStringList{"InpRsiPeriod = 21", "InpRsiUpper = 80.0", "InpLots = 0.25"};
        QTest::newRow("MT5 indicator") << "MT5" << "indicator" << "crossover with slow 40 and fast 9"
                                       << QStringList{"InpCrossFastPeriod = 9", "InpCrossSlowPeriod = 40"};
        QTest::newRow("MT5 EA") << "MT5" << "ea" << "EMA cross 5 and 20, stop loss 250 */ escaped(); }"
                                << QStringList{"InpCrossFastPeriod = 5", "InpCrossMethod = MODE_EMA", "InpStopLoss = 250.0"};
    }

    // A request over the limits is refused in the chat's language before it reaches the store
    // or a model; the client's own bounding of compile errors stays within them.
    void requestLimits_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<bool>("boundedByClient");
        QTest::addColumn<QString>("error");
        const QString line = "E.mq5(3,1) : error 256: 'x' - undeclared identifier " + QString(300, 'x');
        QTest::newRow("message over 32 KB") << QString(32 * 1024 + 1, 'a') << QStringList() << false << "request_too_large";
        QTest::newRow("Chinese message over 32 KB in UTF-8") << QString(11000, QChar(0x5B57)) << QStringList() << false << "request_too_large";
        QTest::newRow("201 error lines") << "fix" << QStringList(201, "E.mq5(1,1) : error 1: x") << false << "request_too_large";
        QTest::newRow("errors over 32 KB") << "fix" << QStringList(100, line) << false << "request_too_large";
        QTest::newRow("100,000 lines bounded by the client") << "fix" << QStringList(100000, line) << true << "cannot_repair";
    }
    void requestLimits()
    {
        QFETCH(QString, message);
        QFETCH(QStringList, errors);
        QFETCH(bool, boundedByClient);
        QFETCH(QString, error);
        Service service(new TemplateWriter);
        const QString id = service.open("MT5", "ea", "zh-CN");
        service.chat(id, "RSI 14", "zh-CN");
        QJsonObject body = chatBody(id, message, "zh-CN", errors);
        if (!boundedByClient)
            body.insert("compile_errors", QJsonArray::fromStringList(errors));
        const QJsonObject reply = service.result(service.callAsync(&ChatService::chat, body, "zh-CN"));
        QCOMPARE(reply.value("error").toString(), error);
        if (error == "request_too_large")
            QVERIFY2(reply.value("message").toString().startsWith("请求过长"), qPrintable(reply.value("message").toString()));
    }

    // The history's bound counts the latest request too, so that a chat's record stays small.
    void historyBounded()
    {
        ChatHistory history;
        history.remember("An RSI EA", "int OnInit() {}");
        history.remember(QString(40 * 1024, 'r'), QString(2000, 'p'));
        QCOMPARE(history.requests.size(), 1);
        QCOMPARE(history.requests.first().size() + history.program.size(), 32 * 1024);
    }

    void templateProgram()
    {
        QFETCH(QString, platform);
        QFETCH(QString, codeType);
        QFETCH(QString, request);
        QFETCH(QStringList, inputs);

        Service service(new TemplateWriter);
        const QString code = programOf(service.chat(service.open(platform, codeType), request));
        QCOMPARE(errorsOf(code, platform == "MT4", codeType == "indicator"), QStringList());
        QCOMPARE(code.contains(QRegularExpression(R"(^#property\s+strict\s*$)", QRegularExpression::MultilineOption)),
                 platform == "MT4");
        const QString declarations = code.simplified(); // "input int InpMaPeriod = 30;"
        for (const QString &input : inputs)
            QVERIFY2(declarations.contains(" " + input + ";"), qPrintable(input));
    }

    // Each platform and program type: the risk review warns of nothing but a stop loss that
    // was not asked for, once, though an MT5 EA opens with Buy or Sell.
    void offlineProgramsWarnOnlyOfAMissingStop()
    {
        Service service(new TemplateWriter);
        for (const QString platform : {"MT4", "MT5"}) {
            for (const QString type : {"indicator", "ea"}) {
                for (const auto &[request, stopAsked] : {std::pair{"RSI, stop loss 40 pips", true}, {"cross fast 10 slow 50", false}, {"EMA 20 sl 200", true}}) {
                    const QJsonObject data = service.chat(service.open(platform, type), request).value("data").toObject();
                    const bool unasked = type == "ea" && !stopAsked;
                    QStringList rules;
                    for (const QJsonValue warning : data.value("warnings").toArray())
                        rules.append(warning.toObject().value("rule").toString());
                    QVERIFY2(data.contains("response"), qPrintable(platform + type + request));
                    QCOMPARE(rules, unasked ? QStringList{"no-stop-loss"} : QStringList());
                }
            }
        }
    }

    void sessionExpiryAndCap()
    {
        Service service(new TemplateWriter, 300, 2);
        const QStringList ids{service.open(), service.open(), service.open()};
        // The oldest idle session made room for the third.
        QCOMPARE(service.chat(ids[0], "RSI").value("success"), QJsonValue(false));
        QCOMPARE(service.chat(ids[1], "RSI").value("success"), QJsonValue(true));
        QTest::qWait(400);
        QCOMPARE(service.chat(ids[2], "RSI").value("success"), QJsonValue(false));
    }

    void modelAnswer_data()
    {
        QTest::addColumn<QList<Canned>>("script");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("messagePart");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("error");
        const auto answer = [](const QString &content, const QString &finish = "stop") {
            Canned canned;
            canned.body = completion(content, finish);
            return canned;
        };
        const QString program = QString::fromLatin1(validProgram);
        const QString noOnTick = "```mql5\nint OnInit() { return 0; }\n```";

        QTest::newRow("tagged block first") << QList{answer("```\n" + program + program + "```\n```mq5\n" + program + "```\nAn EA.")}
                                            << "en" << true << "An EA." << 1 << "";
        QTest::newRow("largest block") << QList{answer("```\nx = 1;\n```\n```\n" + program + "```")} << "en" << true << "" << 1 << "";
        QTest::newRow("reasoning taken out") << QList{answer("<think>```mql5\nvoid f() {}\n```</think>```mql5\n" + program + "```")}
                                             << "en" << true << "" << 1 << "";
        QTest::newRow("program text alone") << QList{answer("// An EA\n" + program)} << "en" << true << "" << 1 << "";
        QTest::newRow("unterminated reasoning") << QList{answer("<think>```mql5\n" + program + "```")} << "en" << false
                                                << "without a program" << 1 << "model_failed";
        QTest::newRow("prose only") << QList{answer("I cannot write that.")} << "zh-CN" << false << "没有程序" << 1 << "model_failed";
        QTest::newRow("unclosed fence") << QList{answer("```mql5\n" + program)} << "en" << false << "cut off" << 1 << "model_failed";
        QTest::newRow("finish length") << QList{answer("```mql5\n" + program + "```", "length")} << "en" << false << "cut off" << 1 << "model_failed";
        QTest::newRow("repaired") << QList{answer(noOnTick)} << "en" << true << "" << 2 << "";
        QTest::newRow("repair fails") << QList{answer(noOnTick), answer(noOnTick)} << "en" << false << "OnTick" << 2 << "program_check_failed";
        QTest::newRow("401 nested error") << QList{canned(401, R"({"error": {"message": "bad key", "code": "invalid_api_key"}})")}
                                          << "en" << false << "API key" << 1 << "model_refused_key";
        QTest::newRow("403 plain text") << QList{canned(403, "Forbidden")} << "zh-TW" << false << "API 金鑰" << 1 << "model_refused_key";
        QTest::newRow("404 Ollama") << QList{canned(404, R"({"error": "model x not found, try pulling it first"})")}
                                    << "en" << false << "does not have the model" << 1 << "model_failed";
        QTest::newRow("429 twice") << QList{canned(429, "{}", "Retry-After: 0\r\n"), canned(429, "{}", "Retry-After: 0\r\n")}
                                   << "en" << false << "busy" << 2 << "model_failed";
        QTest::newRow("503, then an answer") << QList{canned(503, "{}", "Retry-After: 1\r\n")} << "en" << true << "" << 2 << "";
        QTest::newRow("llama-server code") << QList{canned(500, R"({"error": {"code": 500, "message": "slot lost", "type": "server_error"}})")}
                                           << "en" << false << "slot lost" << 1 << "model_failed";
        QTest::newRow("vLLM flat") << QList{canned(400, R"({"object": "error", "message": "bad top_p", "code": 400})")}
                                   << "en" << false << "bad top_p" << 1 << "model_failed";
        QTest::newRow("HTML page") << QList{canned(502, "<html><head><title>502 Bad Gateway</title></head><body>x</body></html>")}
                                   << "en" << false << "502 Bad Gateway" << 1 << "model_failed";
        QTest::newRow("never answers") << QList{canned(200, {}, {}, 0, Canned::Silent)} << "en" << false << "too long" << 1 << "model_failed";
        QTest::newRow("closes mid-body") << QList{canned(200, completion(program), {}, 0, Canned::CutMidBody)} << "en"
                                         << false << "cut off" << 1 << "model_failed";
    }

    void modelAnswer()
    {
        QFETCH(QList<Canned>, script);
        QFETCH(QString, lang);
        QFETCH(bool, success);
        QFETCH(QString, messagePart);
        QFETCH(int, requests);
        QFETCH(QString, error);

        FakeModel fake;
        fake.script = script;
        Service service(modelAt(fake.url()));
        const QJsonObject reply = service.chat(service.open(), "An EA", lang);
        QCOMPARE(reply.value("error").toString(), error);
        QCOMPARE(reply.value("api_type").toString(), "chat");
        QCOMPARE(reply.value("success").toBool(), success);
        QVERIFY2(reply.value("message").toString().contains(messagePart), qPrintable(reply.value("message").toString()));
        const QString program = reply.value("data").toObject().value("response").toString();
        QCOMPARE(errorsOf(program, false, false).isEmpty() && program.contains("OnTick"), success);
        QCOMPARE(fake.chats.size(), requests);
        // A repair round sends the findings back in the same conversation.
        if (requests == 2 && script.first().status == 200) {
            const QJsonArray messages = fake.chats[1].value("messages").toArray();
            QCOMPARE(messages.size(), 4);
            QVERIFY(messages.last().toObject().value("content").toString().contains("OnTick"));
        }
    }

    void compileErrorsToModel()
    {
        FakeModel fake;
        Service service(modelAt(fake.url()));
        const QString id = service.open();
        service.chat(id, "An EA");
        QCOMPARE(service.chat(id, "Please fix", "en", {"E.mq5(3,1) : error 256: 'x' - undeclared identifier"}).value("success"), QJsonValue(true));
        const QJsonArray messages = fake.chats.value(1).value("messages").toArray();
        QVERIFY(messages[messages.size() - 2].toObject().value("content").toString().contains("OnTick"));
        QVERIFY(messages.last().toObject().value("content").toString().contains("error 256: 'x' - undeclared identifier"));
    }

    void templateRefinement_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("then");
        QTest::addColumn<QStringList>("compileErrors");
        QTest::addColumn<QString>("messagePart");
        QTest::addColumn<QString>("input");
        const QString locked = "x.mq5(1,1) : error 104: cannot write 'Locked.ex4'";

        QTest::newRow("compile errors") << "RSI 14" << "Please fix these errors" << QStringList{locked} << "cannot fix" << "InpRsiPeriod = 14";
        QTest::newRow("compile errors in the text") << "RSI 14" << "The program does not compile. Please fix these errors:\n" + locked
                                                    << QStringList() << "cannot fix" << "InpRsiPeriod = 14";
        QTest::newRow("what changed") << "RSI 14" << "make the period 21" << QStringList() << "RSI(14) 70/30 → RSI(21) 70/30" << "InpRsiPeriod = 21";
        QTest::newRow("RSI added") << "crossover 10 50" << "add an RSI filter" << QStringList()
                                   << "SMA(10)/SMA(50) cross → SMA(10)/SMA(50) cross & RSI(14) 70/30" << "InpCrossFastPeriod = 10";
        QTest::newRow("switch asked for") << "crossover 10 50" << "switch to RSI 21" << QStringList() << "→ RSI(21)" << "InpRsiPeriod = 21";
        QTest::newRow("switch asked for in Chinese") << "均线交叉 10 50" << "改成相对强弱" << QStringList() << "→ RSI(14)" << "InpRsiPeriod = 14";
    }

    // The offline generator refines the program it wrote, and cannot repair it.
    void templateRefinement()
    {
        QFETCH(QString, first);
        QFETCH(QString, then);
        QFETCH(QStringList, compileErrors);
        QFETCH(QString, messagePart);
        QFETCH(QString, input);

        Service service(new TemplateWriter);
        const QString id = service.open("MT5", "indicator");
        service.chat(id, first);
        const QJsonObject reply = service.chat(id, then, "en", compileErrors);
        QVERIFY2(reply.value("message").toString().contains(messagePart), qPrintable(reply.value("message").toString()));
        const QString program = programOf(reply.contains("data") ? reply : service.chat(id, "show it"));
        QVERIFY2(program.simplified().contains(" " + input + ";"), qPrintable(program));
    }

    // A risk the request did not ask for goes back to the model once; what is left comes with
    // the program as warnings: rule ids and lines, with an English message for older clients. A correction that breaks the program
    // gives way to the program before it.
    void riskWarnings_data()
    {
        QTest::addColumn<QList<Canned>>("script");
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("warning");
        const QString noStop = "```mql5\n#include <Trade\\Trade.mqh>\nCTrade t;\nint OnInit() { return 0; }\n"
                               "void OnTick() { if(PositionsTotal() == 0 && !t.Buy(0.1)) Print(t.ResultRetcode()); }\n```";
        const QString martingale = "```mql5\ndouble lots = 0.1, lastProfit = 0;\nint OnInit() { return 0; }\n"
                                   "void OnTick() {\n if(lastProfit < 0) lots = lots * 2;\n}\n```";
        const auto answer = [](const QString &content) { return canned(200, completion(content)); };

        QTest::newRow("unasked, left") << QList{answer(noStop), answer(noStop)} << "An EA" << 2
                                       << "no-stop-loss 4 Buy opens a trade without a stop loss";
        QTest::newRow("asked for") << QList{answer(martingale)} << "马丁 EA" << 1 << "martingale 4 Multiplies the lot (lots)";
        QTest::newRow("correction breaks it") << QList{answer(noStop), answer("```mql5\nint OnInit() {\n```")}
                                              << "An EA" << 2 << "no-stop-loss 4 Buy";
    }

    void riskWarnings()
    {
        QFETCH(QList<Canned>, script);
        QFETCH(QString, request);
        QFETCH(int, requests);
        QFETCH(QString, warning);

        FakeModel fake;
        fake.script = script;
        Service service(modelAt(fake.url()));
        const QJsonObject reply = service.chat(service.open("MT5", "ea", "zh-CN"), request, "zh-CN");
        QCOMPARE(fake.chats.size(), requests);
        if (requests == 2) {
            const QString repair = fake.chats[1].value("messages").toArray().last().toObject().value("content").toString();
            QVERIFY2(repair.contains("line 4: Buy opens a trade without a stop loss"), qPrintable(repair));
        }
        QVERIFY(reply.value("success").toBool());
        const QJsonObject found = reply.value("data").toObject().value("warnings").toArray().first().toObject();
        const QStringList parts = warning.split(' ');
        QCOMPARE(found.value("rule").toString(), parts[0]);
        QCOMPARE(found.value("line").toInt(), parts[1].toInt());
        QVERIFY2(found.value("message").toString().contains(parts.mid(2).join(' ')), qPrintable(found.value("message").toString()));
    }

    void unreachableModelServer()
    {
        const QString address = TestEnvironment::refusingServiceUrl();
        Service service(modelAt(address));
        const QJsonObject reply = service.chat(service.open(), "An EA");
        QCOMPARE(reply.value("success"), QJsonValue(false));
        QVERIFY(reply.value("message").toString().contains(address));
    }

    void historyAndTrimming()
    {
        FakeModel fake;
        Service service(modelAt(fake.url()));
        const QString id = service.open();
        service.chat(id, "An RSI EA");
        service.chat(id, "make the period 21");
        const QJsonArray refine = fake.chats[1].value("messages").toArray();
        QCOMPARE(refine.size(), 4);
        QVERIFY(refine[1].toObject().value("content").toString().contains("An RSI EA"));
        QVERIFY(refine[2].toObject().value("content").toString().contains("OnTick"));
        QCOMPARE(refine[3].toObject().value("content").toString(), "make the period 21");

        // A context overflow drops the older half of the requests and asks once more.
        fake.script = {canned(400, R"({"error": {"code": 400, "message": "the request exceeds the available context size",
                                 "type": "exceed_context_size_error"}})")};
        QCOMPARE(service.chat(id, "lots 0.2").value("success"), QJsonValue(true));
        QCOMPARE(fake.chats.size(), 4);
        const QString earlier = fake.chats[3].value("messages").toArray()[1].toObject().value("content").toString();
        QVERIFY(!earlier.contains("An RSI EA") && earlier.contains("make the period 21"));
        // And stays so for the next request.
        service.chat(id, "sl 300");
        QVERIFY(!QJsonDocument(fake.chats[4]).toJson().contains("An RSI EA"));
    }

    // A chat seeded with the client's turns and program, then the program the trader chose: what
    // the model is shown as the chat so far (parts starting with "-" are not).
    void seededChat_data()
    {
        QTest::addColumn<QJsonObject>("seed");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("shownProgram");
        QTest::addColumn<QStringList>("parts");
        const auto turn = [](const QString &role, const QString &content) { return QJsonObject{{"role", role}, {"content", content}}; };
        const QJsonArray turns{turn("user", "An RSI EA"), turn("assistant", "Here.\n```mql5\nint Seeded() {}\n```"),
                               turn("user", "period 21"), turn("assistant", "The model server is busy.")};
        QJsonArray many, large;
        for (int i = 0; i < 30; ++i)
            many << turn("user", QString("request %1;").arg(i)) << turn("assistant", "Done.");
        for (const QString name : {"first", "second", "third"})
            large += turn("user", name + QString(14000, 'x'));
        const QJsonObject brought{{"current_program", "int Brought() {}"}};

        QTest::newRow("turns' latest program") << QJsonObject{{"history", turns}} << "" << "int Seeded()" << QStringList{"An RSI EA", "period 21", "-busy"};
        QTest::newRow("current program first") << QJsonObject{{"history", turns}, {"current_program", "int Brought() {}"}} << ""
                                               << "int Brought()" << QStringList{"An RSI EA", "-int Seeded()"};
        QTest::newRow("program alone") << brought << "" << "int Brought()" << QStringList{"I am working on"};
        QTest::newRow("requests alone") << QJsonObject{{"history", QJsonArray{turn("user", "An RSI EA")}}} << "" << "" << QStringList{"An RSI EA"};
        QTest::newRow("latest turns by count") << QJsonObject{{"history", many}} << "" << "" << QStringList{"request 10;", "-request 9;"};
        QTest::newRow("latest turns by size") << QJsonObject{{"history", large}} << "" << "" << QStringList{"second", "-first"};
        QTest::newRow("chosen on chat replaces it") << brought << "int Chosen() {}" << "int Chosen()" << QStringList{"-int Brought()"};
    }
    void seededChat()
    {
        QFETCH(QJsonObject, seed);
        QFETCH(QString, chosen);
        QFETCH(QString, shownProgram);
        QFETCH(QStringList, parts);

        FakeModel fake;
        Service service(modelAt(fake.url()));
        const QString id = service.openSeeded(seed, "ea", "en");
        QVERIFY(Service::result(service.callAsync(&ChatService::chat, chatBody(id, "lots 0.2", "en", {}, chosen))).value("success").toBool());
        // An assistant turn holds the current program, between the earlier requests and the new one.
        const QJsonArray messages = fake.chats.value(0).value("messages").toArray();
        QCOMPARE(messages.size(), shownProgram.isEmpty() ? 2 : 4);
        QVERIFY(messages[messages.size() - 2].toObject().value("content").toString().contains(shownProgram));
        const QString prompt = QString::fromUtf8(QJsonDocument(messages).toJson());
        for (const QString &part : parts)
            QVERIFY2(prompt.contains(part.mid(part.startsWith('-'))) != part.startsWith('-'), qPrintable(part));
    }

    // History on /api/new, a program on /api/chat; a 400, or a 413 for the size.
    void seedRefused_data()
    {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QString>("error");
        const QJsonObject system{{"role", "system"}, {"content", "x"}}, number{{"role", "user"}, {"content", 3}};
        QTest::newRow("history not a list") << QJsonObject{{"history", "An EA"}} << "invalid_request";
        QTest::newRow("system role") << QJsonObject{{"history", QJsonArray{system}}} << "invalid_request";
        QTest::newRow("content not text") << QJsonObject{{"history", QJsonArray{number}}} << "invalid_request";
        QTest::newRow("program not text on new") << QJsonObject{{"history", QJsonArray()}, {"current_program", 1}} << "invalid_request";
        QTest::newRow("program not text") << QJsonObject{{"current_program", QJsonArray()}} << "invalid_request";
        QTest::newRow("program too large") << QJsonObject{{"current_program", QString(200 * 1024, QChar(0x4e2d))}} << "request_too_large";
    }
    void seedRefused()
    {
        QFETCH(QJsonObject, fields);
        QFETCH(QString, error);

        Service service(new TemplateWriter);
        const QJsonObject body = with(fields.contains("history") ? newChatBody("ea", "MT5", "en") : chatBody(service.open(), "RSI", "en"), fields);
        const auto sink = service.callAsync(body.contains("session_id") ? &ChatService::chat : &ChatService::startChat, body);
        const bool tooLarge = error == "request_too_large";
        QVERIFY(sink->reply && sink->reply->status == (tooLarge ? ApiReply::Status::PayloadTooLarge : ApiReply::Status::BadRequest));
        QCOMPARE(sink->reply->body.value("error").toString(), error);
    }

    // The templates continue only from a program they wrote.
    void templatesForeignProgram_data()
    {
        QTest::addColumn<QJsonObject>("seed");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("messagePart");
        const QJsonArray turns{QJsonObject{{"role", "assistant"}, {"content", "```mql4\nint Other() {}\n```"}}};
        QTest::newRow("brought on new") << QJsonObject{{"current_program", "int Other() {}"}} << "" << "zh-CN" << "离线生成";
        QTest::newRow("in the turns") << QJsonObject{{"history", turns}} << "" << "zh-TW" << "離線生成";
        QTest::newRow("chosen elsewhere") << QJsonObject() << "int Other() {}" << "en" << "only programs it wrote";
        QTest::newRow("chosen, their own") << QJsonObject() << "own" << "en" << "RSI(14) 70/30 → RSI(21) 70/30";
        QTest::newRow("their own, edited") << QJsonObject() << "edited" << "en" << "changed outside this chat";
        QTest::newRow("edited, rebuilt") << QJsonObject() << "rebuilt" << "en" << "Built as you asked.";
        const QJsonArray asked{QJsonObject{{"role", "user"}, {"content", "RSI 14"}}};
        QTest::newRow("history without a program") << QJsonObject{{"history", asked}} << "" << "en" << "RSI(14) 70/30 → RSI(21) 70/30";
    }
    void templatesForeignProgram()
    {
        QFETCH(QJsonObject, seed);
        QFETCH(QString, chosen);
        QFETCH(QString, lang);
        QFETCH(QString, messagePart);

        Service service(new TemplateWriter);
        const QString id = service.openSeeded(seed, "indicator", lang);
        const bool history = seed.contains("history") && chosen.isEmpty() && lang == "en";
        const QString own = history ? QString() : programOf(service.chat(id, "RSI 14", lang));
        const QString edited = QString(own).replace("InpRsiPeriod = 14", "InpRsiPeriod = 15");
        const bool rebuilt = chosen == "rebuilt";
        const QJsonObject reply = Service::result(service.callAsync(
            &ChatService::chat, chatBody(id, rebuilt ? "rebuild it" : "period 21", lang, {},
                                         chosen == "own" ? own : chosen == "edited" || rebuilt ? edited : chosen), lang));
        QCOMPARE(reply.value("error").toString(), chosen == "own" || history || rebuilt ? "" : "cannot_build");
        QVERIFY2(reply.value("message").toString().contains(messagePart), qPrintable(reply.value("message").toString()));
    }

    void queuedBeyondConcurrency()
    {
        FakeModel fake;
        fake.script = QList<Canned>(3, canned(200, completion(validProgram), {}, 100));
        Service service(modelAt(fake.url(), 1000, 1));
        QList<std::shared_ptr<RecordingSink>> replies;
        for (int i = 0; i < 3; ++i)
            replies.append(service.callAsync(&ChatService::chat, chatBody(service.open(), "An EA", "en")));
        for (const auto &reply : replies)
            QCOMPARE(Service::result(reply).value("success"), QJsonValue(true));
        QCOMPARE(fake.mostInFlight, 1);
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
