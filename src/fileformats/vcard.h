#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>

// Contacts as phones and mail services export them: vCard 2.1, 3.0 and 4.0 with
// folded lines, QUOTED-PRINTABLE and CHARSET values, escapes, grouped properties
// ("item1.TEL") and several TEL lines per card.

struct TVCardPhone {
    QString number; // as written, a "tel:" prefix taken off
    bool mobile = false;
    bool preferred = false;
};

struct TVCard {
    QString name;         // FN, else N put in reading order
    QString organisation; // ORG, its parts joined by ", "
    QList<TVCardPhone> phones;
    qint64 line = 0; // of BEGIN:VCARD, from 1

    // The number an import takes: the first mobile one (a preferred mobile
    // before it), else the preferred one, else the first; empty without any.
    qsizetype ChosenPhone() const;
    qsizetype Mobiles() const;
};

// Calls card for every complete card in order; card returns false to stop.
// Lines outside a card and cards nested in a property are read over. Returns
// the number of cards read.
qsizetype ReadVCards(QByteArrayView data, const std::function<bool(const TVCard& card)>& card);

// Whether data starts like a vCard file (blank lines and a byte-order mark aside).
bool LooksLikeVCard(QByteArrayView data);

// The columns an import shows for a card: the chosen phone, the name, the
// organisation and the card's other numbers ("+380 67 111 22 33 (mobile), …").
QStringList VCardFields(const TVCard& card);
// The header row naming those columns, in the language of the program.
QStringList VCardHeader();
