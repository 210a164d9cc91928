#pragma once

#include <QString>

#include <memory>

// Where the account password lives when a system keyring answers.
class ISecretStore {
public:
    virtual ~ISecretStore() = default;
    // False when no keyring can be reached; callers then keep the coded
    // password in the owner-only settings file.
    virtual bool Available() = 0;
    // Returns true and fills value when the entry exists.
    virtual bool Read(const QString& key, QString& value) = 0;
    virtual bool Write(const QString& key, const QString& value) = 0;
    virtual bool Remove(const QString& key) = 0;
};

// The process-wide secret store: the desktop keyring unless replaced.
ISecretStore& SecretStore();
void SetSecretStore(std::unique_ptr<ISecretStore> store);
