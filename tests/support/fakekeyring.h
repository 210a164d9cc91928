#pragma once

#include "core/secretstore.h"

#include <QHash>
#include <QSemaphore>
#include <QString>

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
