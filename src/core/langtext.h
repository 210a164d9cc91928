#pragma once

#include "core/veluralng.h"

// A text as the code writes it: section and key in Latin-1 (they are control
// and section names), the English default in UTF-8 ("Return", "…").
inline QString LangText(const char* section, const char* key, const char* def) {
    return LangString(QString::fromLatin1(section), QString::fromLatin1(key),
                      QString::fromUtf8(def));
}

// The texts of one section, which is how a view looks up most of its own:
// `const TLangSection Lang("Statistics"); Lang("lblHeader", "This section...")`.
class TLangSection {
public:
    explicit TLangSection(const char* section) : m_section(QString::fromLatin1(section)) {}

    QString operator()(const char* key, const char* def) const {
        return LangString(m_section, QString::fromLatin1(key), QString::fromUtf8(def));
    }
    // Keys made at run time ("Report_" + a status).
    QString operator()(const QString& key, const QString& def) const {
        return LangString(m_section, key, def);
    }
    const QString& name() const { return m_section; }

private:
    QString m_section;
};
