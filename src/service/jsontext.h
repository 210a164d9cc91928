#pragma once

#include <QJsonValue>
#include <QString>

// The two ways answers hand JSON values on.

// The plain value: a string without quotes, a number as written, "true" or
// "false"; null gives an empty text, arrays and objects their JSON text.
QString JsonValueText(const QJsonValue& value);

// The serialized form: like JsonValueText, but a string keeps its quotes (and
// escapes) and null is "null".
QString JsonText(const QJsonValue& value);
