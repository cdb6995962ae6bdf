#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QProcessEnvironment;
class SecretStore;

// What writes the trader's programs, as chosen in Settings > Code generator: the bundled
// service with its offline templates or with a model server, or another TavrinAI service.
// Kept in QSettings; the model server's API key and the user and password of its address are
// not part of it (they live in the operating system's credential store).
struct CodeGeneratorChoice final
{
    enum class Kind { Templates, ModelServer, OtherService };

    Kind kind = Kind::Templates;
    bool made = false;     // the trader chose it in Settings; else the defaults
    QString modelBaseUrl;  // any form --llm-base-url accepts, without user and password
    QString model;         // empty: the first one the model server lists
    QString serviceUrl;    // another TavrinAI service's address

    static CodeGeneratorChoice load();
    // Whatever user and password modelBaseUrl carries are left out.
    void save() const;

    // The service's address when nothing else names it: another service's, or the default.
    QString serviceAddress() const;
    // Whether the client's own service, with the chosen backend, must write the programs at
    // address: the trader chose templates or a model, and the address is one it can serve.
    bool wantsOwnService(const QString &address) const;
};

// What the service the client starts itself writes programs with.
struct ServiceBackend final
{
    QString modelBaseUrl;  // empty: the offline templates; with the user and password if any
    QString model;
    QByteArray apiKey;

    static ServiceBackend of(const CodeGeneratorChoice &choice, const QByteArray &apiKey);
    // Sets the service's backend options in its environment, where no other process can read
    // them as it could a command line.
    void putInto(QProcessEnvironment &environment) const;
};

// The credential store's names for the model server's API key and its address's user info.
inline const QString kApiKeyName = QStringLiteral("model-server-api-key");
inline const QString kModelUserInfoName = QStringLiteral("model-server-user-info");

// The stored backend with its secrets, as the credential store gives them back.
struct StoredBackend final
{
    ServiceBackend backend;
    // Secrets were entered, but no credential store kept them past the last run.
    bool secretsLost = false;
};
// done gets it once the credential store answered (or its bound ran out), unless context is gone.
void loadBackend(const SecretStore &store, const QObject *context, std::function<void(const StoredBackend &)> done);
// Keeps the key and the address's user info in the store, and remembers that there were any.
// done gets, once the store answered (or its bound ran out), whether the store kept them rather
// than this run's memory, unless context is gone.
void saveSecrets(const SecretStore &store, const QByteArray &apiKey, const QString &userInfo,
                 const QObject *context, std::function<void(bool kept)> done);

// "http://user:password@host/v1" as "http://host/v1", and its "user:password".
QString withoutUserInfo(const QString &address);
QString userInfoOf(const QString &address);

// The address config.json names, else the one chosen in Settings > Code generator, else the
// default; read anew on every call.
QString resolveApiBaseUrl();
