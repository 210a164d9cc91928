#pragma once

#include <QString>

// MD5 of the text as 8-bit ASCII ("?" for anything else), 32 lower-case hex digits.
QString MD5HexASCII(const QString& text);

// A members-site address that opens target already logged in:
// /members/login.php?code=Base64("login:md5(password):target").
QString GetAutoLoginURL(const QString& login, const QString& password, const QString& target);
