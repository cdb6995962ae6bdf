#include "platform/language.h"
#include "platform/secretstore.h"
#include "service/codegeneratorchoice.h"
#include "service/codegeneratorinuse.h"
#include "service/serviceaccess.h"
#include "support/fakeservice.h"
#include "support/testenvironment.h"
#include "ui/codegeneratordialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

// The model server, its key and the service's address, as chosen in Settings > Code generator.
class TestCodeGeneratorDialog final : public QObject
{
    Q_OBJECT

private:
    // Filed apart from the application's own secrets, so that no test touches a real key.
    const SecretStore m_store{QStringLiteral("TavrinAI tests %1").arg(QCoreApplication::applicationPid()),
                              std::chrono::seconds(5)};

    // What the store answered, waited for beyond its bound.
    template<typename Answer>
    Answer answer(const std::function<void(std::function<void(const Answer &)>)> &ask)
    {
        auto result = std::make_shared<std::optional<Answer>>();
        ask([result](const Answer &answered) { *result = answered; });
        return QTest::qWaitFor([&] { return result->has_value(); }, 10000) ? **result : Answer();
    }
    SecretStore::Result read(const QString &name)
    {
        return answer<SecretStore::Result>([&](auto done) { m_store.readLater(name, this, done); });
    }
    // Whether the store, not this run's memory, got them.
    bool kept(const QByteArray &apiKey, const QString &userInfo)
    {
        return answer<bool>([&](auto done) { saveSecrets(m_store, apiKey, userInfo, this, done); });
    }
    // The model server's address as the start-up reads it back from the store.
    QString storedModelAddress()
    {
        return answer<StoredBackend>([&](auto done) { loadBackend(m_store, this, done); }).backend.modelBaseUrl;
    }

private Q_SLOTS:
    void init()
    {
        TestEnvironment::resetSettings();
        TestEnvironment::removeServiceConfig();
        applyLanguage(Protocol::Language::English);
    }

    // At its first size, in each language, every text of the dialog is whole.
    void everyTextFits_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 0;
        QTest::newRow("Simplified Chinese") << 1;
        QTest::newRow("Traditional Chinese") << 2;
    }

    void everyTextFits()
    {
        QFETCH(int, language);
        applyLanguage(languageAt(language));
        CodeGeneratorDialog dialog(nullptr, m_store);
        dialog.findChild<QRadioButton *>("radio_modelServer")->click();
        // The longest line at the top: a service the client did not start is in use.
        dialog.showInUse(CodeGeneratorInUse::of(u"http://127.0.0.1:8080"_s, false, {}).inUseNow());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.findChild<QLabel *>("label_inUse")->text().contains(u"127.0.0.1:8080"_s));
        // A long result, as for an address that is none.
        dialog.findChild<QLineEdit *>("lineEdit_modelBaseUrl")->setText("not an address at all");
        dialog.findChild<QPushButton *>("pushButton_test")->click();
        QTRY_VERIFY(dialog.findChild<QLabel *>("label_testResult")->text().contains("http://127.0.0.1:11434"));
        QVERIFY(dialog.width() >= dialog.sizeHint().width() && dialog.height() >= dialog.sizeHint().height());
        for (const QLabel *label : dialog.findChildren<QLabel *>()) {
            const bool fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                                : label->sizeHint().width() <= label->width();
            QVERIFY2(!label->isVisible() || fits, qPrintable(label->text()));
        }
        const QLineEdit *model = dialog.findChild<QComboBox *>("comboBox_model")->lineEdit();
        QVERIFY(model->fontMetrics().horizontalAdvance(model->placeholderText()) < model->width());
    }

    // An empty address is the one the field shows in grey.
    void emptyAddressIsThePlaceholder()
    {
        CodeGeneratorDialog dialog(nullptr, m_store, std::chrono::milliseconds(200));
        dialog.findChild<QRadioButton *>("radio_modelServer")->click();
        auto *address = dialog.findChild<QLineEdit *>("lineEdit_modelBaseUrl");
        address->clear();
        dialog.findChild<QPushButton *>("pushButton_test")->click();
        const QLabel *result = dialog.findChild<QLabel *>("label_testResult");
        QCOMPARE(result->text(), "Asking " + address->placeholderText() + "…");
        QTRY_VERIFY(!result->text().startsWith(u"Asking"_s));
        QVERIFY2(result->text().contains(u"127.0.0.1:11434"_s) && !result->text().contains(u"not the address"_s),
                 qPrintable(result->text()));
    }

    // The address's user and password are kept in the credential store, never in the settings,
    // and shown as *** the next time.
    void passwordNeverInTheSettings()
    {
        const QString typed = u"http://trader:pw-secret@127.0.0.1:9/v1"_s, hidden = u"http://***@127.0.0.1:9/v1"_s;
        {
            CodeGeneratorDialog dialog(nullptr, m_store);
            dialog.findChild<QRadioButton *>("radio_modelServer")->click();
            dialog.findChild<QLineEdit *>("lineEdit_modelBaseUrl")->setText(typed);
            dialog.accept();
            answer<bool>([&](auto done) { dialog.keepSecrets(this, done); });
        }
        const QSettings settings;
        for (const QString &key : settings.allKeys())
            QVERIFY2(!settings.value(key).toString().contains(QRegularExpression("pw-secret|trader")), qPrintable(key));
        QCOMPARE(storedModelAddress(), typed);
        CodeGeneratorDialog again(nullptr, m_store);
        QTRY_COMPARE(again.findChild<QLineEdit *>("lineEdit_modelBaseUrl")->text(), hidden);
        again.accept();
        answer<bool>([&](auto done) { again.keepSecrets(this, done); });
        QCOMPARE(storedModelAddress(), typed);
        kept({}, {});
    }

    // The dialog opens before the store answers; what the trader typed meanwhile stays.
    void typedBeforeTheStoreAnswers()
    {
        CodeGeneratorChoice{CodeGeneratorChoice::Kind::ModelServer, true, u"http://127.0.0.1:9/v1"_s, {}, {}}.save();
        kept("sk-stored", u"trader:pw"_s); // or this run's memory, which answers the same
        CodeGeneratorDialog dialog(nullptr, m_store);
        auto *apiKey = dialog.findChild<QLineEdit *>("lineEdit_apiKey");
        auto *address = dialog.findChild<QLineEdit *>("lineEdit_modelBaseUrl");
        auto *ok = dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        QCOMPARE(apiKey->placeholderText(), "Reading the credential store…");
        QVERIFY(!ok->isEnabled());
        QTest::keyClicks(apiKey, "sk-typed");
        QTest::keyClick(address, '2');
        // The store answers in turn: this read comes after the dialog's.
        QCOMPARE(read(kApiKeyName).secret, "sk-stored");
        QCOMPARE(apiKey->text(), "sk-typed");
        QCOMPARE(address->text(), "http://127.0.0.1:9/v12");
        QVERIFY(ok->isEnabled());
        kept({}, {});
    }

    // A store that does not answer in time leaves the fields to the trader, and says so.
    void storeNotAnsweringInTime()
    {
        CodeGeneratorDialog dialog(nullptr, SecretStore(u"TavrinAI tests silent"_s, std::chrono::milliseconds(0)));
        dialog.show();
        auto *note = dialog.findChild<QLabel *>("label_keyNotKept");
        QVERIFY(!note->isVisible());
        QTRY_VERIFY(note->isVisible());
        QVERIFY(note->heightForWidth(note->width()) <= note->height());
    }

    void testSaysWhatTheModelServerAnswered_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QStringList>("models");
        QTest::newRow("success") << 200 << "answers and lists these models: m1, m2." << QStringList{"m1", "m2"};
        QTest::newRow("key refused") << 401 << "refused the API key (HTTP 401)." << QStringList();
        QTest::newRow("unreachable") << 0 << "Nothing answers at" << QStringList();
    }

    void testSaysWhatTheModelServerAnswered()
    {
        QFETCH(int, status);
        QFETCH(QString, said);
        QFETCH(QStringList, models);
        FakeService modelServer;
        modelServer.setDefaultReply("GET", QStringLiteral("/v1/models"),
                                    FakeService::Reply::json({{"data", QJsonArray{QJsonObject{{"id", "m1"}},
                                                                                  QJsonObject{{"id", "m2"}}}}},
                                                             status));
        // The Test's texts never show the password.
        const QString url = QString(status ? modelServer.baseUrl() + "/v1" : TestEnvironment::refusingServiceUrl()).insert(7, "trader:pw-secret@");

        CodeGeneratorDialog dialog(nullptr, m_store);
        dialog.findChild<QRadioButton *>("radio_modelServer")->click();
        dialog.findChild<QLineEdit *>("lineEdit_modelBaseUrl")->setText(url);
        dialog.findChild<QLineEdit *>("lineEdit_apiKey")->setText("sk-typed");
        dialog.findChild<QPushButton *>("pushButton_test")->click();
        auto *result = dialog.findChild<QLabel *>("label_testResult");
        QTRY_VERIFY2(result->text().contains(said), qPrintable(result->text()));
        QVERIFY(result->text().contains(url.chopped(status ? 3 : 0).replace("trader:pw-secret", "***")));
        auto *model = dialog.findChild<QComboBox *>("comboBox_model");
        QCOMPARE(model->count(), models.size());
        QCOMPARE(model->currentText(), models.value(0));
        if (status)
            QCOMPARE(modelServer.requests().constFirst().header("Authorization"), "Bearer sk-typed");
    }

    void keyKeptInTheCredentialStore()
    {
        if (!kept("sk-kept", {})) {
            QCOMPARE(read(kApiKeyName).secret, "sk-kept");
            kept({}, {});
            QSKIP("no credential store answers here: the key is kept for this run only");
        }
        // Read back through the store itself, then accepted from the dialog and removed again.
        const SecretStore::Result readBack = read(kApiKeyName);
        QCOMPARE(readBack.status, SecretStore::Status::Kept);
        QCOMPARE(readBack.secret, "sk-kept");
        CodeGeneratorDialog dialog(nullptr, m_store);
        QTRY_COMPARE(dialog.findChild<QLineEdit *>("lineEdit_apiKey")->text(), "sk-kept");
        dialog.findChild<QLineEdit *>("lineEdit_apiKey")->clear();
        dialog.accept();
        answer<bool>([&](auto done) { dialog.keepSecrets(this, done); });
        QCOMPARE(read(kApiKeyName).status, SecretStore::Status::NotFound);
    }

    void choiceRememberedAndAdministratorsAddressWins()
    {
        {
            CodeGeneratorDialog dialog(nullptr, m_store);
            QVERIFY(dialog.findChild<QRadioButton *>("radio_templates")->isChecked());
            dialog.findChild<QRadioButton *>("radio_otherService")->click();
            dialog.findChild<QLineEdit *>("lineEdit_serviceUrl")->setText("https://tavrin.example.com/ ");
            dialog.accept();
        }
        QCOMPARE(resolveApiBaseUrl(), "https://tavrin.example.com");

        TestEnvironment::writeServiceBaseUrl("https://admin.example.com");
        CodeGeneratorDialog dialog(nullptr, m_store);
        QVERIFY(dialog.findChild<QLabel *>("label_administrator")->text().contains("https://admin.example.com"));
        for (const char *name : {"radio_templates", "radio_modelServer", "radio_otherService"})
            QVERIFY(!dialog.findChild<QRadioButton *>(name)->isEnabled());
        QCOMPARE(resolveApiBaseUrl(), "https://admin.example.com");
        TestEnvironment::removeServiceConfig();
    }
};

BREVAN_GUI_TEST_MAIN(TestCodeGeneratorDialog)
#include "tst_codegeneratordialog.moc"
