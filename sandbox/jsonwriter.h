#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <string_view>
#include <vector>

// Writes JSON text straight from its values. The long answers (a book of a
// million phones, the delivery of a million messages) built as QJsonArray
// values first would cost seconds and several times their size in memory.
class TJsonWriter {
public:
    void BeginObject() { Open('{'); }
    void EndObject() { Close('}'); }
    void BeginArray() { Open('['); }
    void EndArray() { Close(']'); }
    // The name of the next member of the open object.
    void Key(std::string_view name);
    void String(std::string_view utf8);
    void String(const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        String(std::string_view(utf8.constData(), size_t(utf8.size())));
    }
    void Number(qint64 value);
    // An element or member value that is JSON text already.
    void Json(std::string_view json);

    QByteArray Take() { return std::move(m_text); }

private:
    void Open(char bracket);
    void Close(char bracket);
    void Separate();
    void Quoted(std::string_view utf8);

    QByteArray m_text;
    std::vector<bool> m_first; // per open value: nothing written in it yet
    bool m_afterKey = false;
};
