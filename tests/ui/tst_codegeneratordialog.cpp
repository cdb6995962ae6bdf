#include "platform/language.h"
#include "platform/secretstore.h"
#include "service/serviceaccess.h"
#include "support/fakeservice.h"
#include "support/testenvironment.h"
#include "ui/codegeneratordialog.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>

using namespace Qt::StringLiterals;

// The model server, its key and the service's address, as chosen in Settings > Code generator.
class TestCodeGeneratorDialog final : public QObject
{
    Q_OBJECT

private:
    // Filed apart from the application's own secrets, so that no test touches a real key.
    const SecretStore m_store{QStringLiteral("TavrinAI tests %1").arg(QCoreApplication::applicationPid()),
                              std::chrono::seconds(5)};

    // The model server's address as the start-up reads it back from the store.
    QString storedModelAddress()
    {
        QString address;
        bool loaded = false;
        loadBackend(m_store, this, [&](const StoredBackend &stored) {
            address = stored.backend.modelBaseUrl;
            loaded = true;
        });
        return QTest::qWaitFor([&] { return loaded; }) ? address : u"(no answer)"_s;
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
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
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
        }
        const QSettings settings;
        for (const QString &key : settings.allKeys())
            QVERIFY2(!settings.value(key).toString().contains(QRegularExpression("pw-secret|trader")), qPrintable(key));
        QCOMPARE(storedModelAddress(), typed);
        CodeGeneratorDialog again(nullptr, m_store);
        QCOMPARE(again.findChild<QLineEdit *>("lineEdit_modelBaseUrl")->text(), hidden);
        again.accept();
        QCOMPARE(storedModelAddress(), typed);
        saveSecrets(m_store, {}, {});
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
        const SecretStore::Result written = m_store.write(kApiKeyName, "sk-kept");
        if (written.status == SecretStore::Status::KeptForThisRun) {
            QCOMPARE(m_store.read(kApiKeyName).secret, "sk-kept");
            m_store.write(kApiKeyName, {});
            QSKIP(qPrintable("no credential store answers here (" + written.storeError
                             + "): the key is kept for this run only"));
        }
        QCOMPARE(written.status, SecretStore::Status::Kept);
        // Read back through the store itself, then accepted from the dialog and removed again.
        const SecretStore::Result read = m_store.read(kApiKeyName);
        QCOMPARE(read.status, SecretStore::Status::Kept);
        QCOMPARE(read.secret, "sk-kept");
        CodeGeneratorDialog dialog(nullptr, m_store);
        QCOMPARE(dialog.findChild<QLineEdit *>("lineEdit_apiKey")->text(), "sk-kept");
        dialog.findChild<QLineEdit *>("lineEdit_apiKey")->clear();
        dialog.accept();
        QCOMPARE(m_store.read(kApiKeyName).status, SecretStore::Status::NotFound);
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
