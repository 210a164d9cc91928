#pragma once

#include "core/secretstore.h"
#include "core/settings.h"

#include <QHash>
#include <QSemaphore>
#include <QString>
#include <QTest>

#include <memory>

// A keyring that answers or not, and keeps what it is given. With a gate, a
// read waits until the test lets it through (a slow keyring).
class TFakeKeyring : public ISecretStore {
public:
    explicit TFakeKeyring(bool available = true) : m_available(available) {}
    void SetGate(QSemaphore* gate) { m_gate = gate; }
    bool Available() override { return m_available; }
    bool Read(const QString& key, QString& value) override {
        if (m_gate)
            m_gate->acquire();
        value = m_entries.value(key);
        return m_entries.contains(key);
    }
    bool Write(const QString& key, const QString& value) override {
        m_entries.insert(key, value);
        return true;
    }
    bool Remove(const QString& key) override { return m_entries.remove(key) > 0; }

private:
    bool m_available;
    QSemaphore* m_gate = nullptr;
    QHash<QString, QString> m_entries;
};

// The password of the settings, kept in a slow keyring and not read yet: a read
// waits until the test releases gate. On leaving, a read still held goes
// through and is waited for (a failed test would leave its thread blocked) and
// a plain keyring is back.
class TSlowKeyring {
public:
    TSlowKeyring() {
        auto owned = std::make_unique<TFakeKeyring>();
        TFakeKeyring* keyring = owned.get();
        SetSecretStore(std::move(owned));
        if (!Settings().SaveSettings(TSettings::TSaveKind::UserConfirmed))
            qFatal("settings not saved");
        Settings().LoadSettings();
        if (!Settings().PasswordInKeyring() || !Settings().sPassword.isEmpty())
            qFatal("the password is not waiting in the keyring");
        keyring->SetGate(&gate);
    }
    ~TSlowKeyring() {
        gate.release();
        // A read never started leaves the permit unused.
        if (!QTest::qWaitFor([] { return !Settings().PasswordInKeyring(); }, 10000) &&
            gate.available() == 0)
            qFatal("the keyring's read did not end");
        SetSecretStore(std::make_unique<TFakeKeyring>());
    }
    TSlowKeyring(const TSlowKeyring&) = delete;
    TSlowKeyring& operator=(const TSlowKeyring&) = delete;

    QSemaphore gate;
};
