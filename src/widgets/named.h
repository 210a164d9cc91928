#pragma once

#include <QObject>
#include <QString>

// A control made with its object name, which is also its translation key and the
// name tests and accessibility find it by.
template <class T> T* Named(T* object, const char* name) {
    object->setObjectName(QString::fromLatin1(name));
    return object;
}
