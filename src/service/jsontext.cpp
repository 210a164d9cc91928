/*
 * Turns QJsonValue values into the two texts that answers hand on. JsonText differs from
 * JsonValueText only for strings, which keep their quotes and escapes, and for null. Arrays and
 * objects are written as compact JSON.
 */
#include "service/jsontext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QVariant>

namespace {

QString Compact(const QJsonDocument& doc) {
    return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

} // namespace

QString JsonValueText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        // Whole numbers keep every digit; others get the shortest exact form.
        const QVariant number = value.toVariant();
        // A number held as an integer prints every digit; any other number, for example 2.5, takes
        // the shortest form that reads back exactly.
        if (number.typeId() == QMetaType::LongLong)
            return QString::number(number.toLongLong());
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return Compact(QJsonDocument(value.toArray()));
    case QJsonValue::Object:
        return Compact(QJsonDocument(value.toObject()));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

QString JsonText(const QJsonValue& value) {
    if (value.isString()) {
        // QJsonDocument holds only arrays and objects, so the string is written inside a
        // one-element array and the brackets are cut off; a"b becomes ["a\"b"] and then "a\"b".
        const QString wrapped = Compact(QJsonDocument(QJsonArray{value}));
        return wrapped.mid(1, wrapped.size() - 2);
    }
    if (value.isNull())
        return QStringLiteral("null");
    return JsonValueText(value);
}
