#pragma once

#include "service/formencoding.h"
#include "service/formpost.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// The version every action is sent under: part of its address and of its signature.
inline const QString kApiVersion = QStringLiteral("3.0");

// The answer limit of an action that answers no list: none of those comes near
// it, and a larger one is cut off unread whatever the configured limit.
inline constexpr qint64 kSmallAnswerBytes = 1 << 20;

// Where an action is posted, the line naming the program that ends every form,
// and the engine's options for an answer of its kind (see PostAction). UI thread.
QUrl ActionUrl(const QString& action);
TFormLine UserAppLine();
TPostOptions ActionPostOptions(bool listAnswer);

// The request engine. Posts one action: the form lines are made, signed and
// joined into the body on a pool thread, which hands the body straight to the
// network thread; done gets the answer's bytes, or the failure number's text
// (formpost.h), on the UI thread while context lives. lines runs on the pool
// thread and must touch nothing shared. listAnswer: the answer is a list, held
// to the configured answer limit; any other to kSmallAnswerBytes. listBody: the
// body carries a list (a group send's million phones, tens of MB), so it is
// made on the long-job pool, never on the pool the painter waits on. UI thread.
void PostAction(const QString& action, std::function<TFormLines()> lines, bool listAnswer,
                bool listBody, QObject* context,
                std::function<void(const QByteArray& answer)> done);
