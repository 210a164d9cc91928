#pragma once

#include <QString>
#include <QUrl>

// Whether "host.txt" may redirect a URL: it does for the API and the members-site
// requests, not for the key request and the login link.
enum class TDomainUse { HostFileApplies, ConfiguredOnly };

// Base domain for this run (--host, --sandbox); it wins over "host.txt" and the
// setting for every URL. Empty clears it. UI thread only.
void SetRunDomain(const QString& domain);

// The base domain a URL is built on: the run domain, else "host.txt" where it
// applies, else the setting. A domain may carry a port ("127.0.0.1:8765").
QString ServiceDomain(TDomainUse use);

// 127.0.0.1, ::1 and localhost, each with an optional port.
bool IsLoopbackDomain(const QString& domain);

// scheme://domain + path, with HTTPS except plain HTTP for a loopback domain, so
// passwords, keys and signed requests never cross a network in the clear. Invalid
// when the domain does not make a valid URL.
QUrl ServiceUrl(const QString& path, TDomainUse use);

// The API address of one action: /sms/3.0/<action>.
QUrl ApiUrl(const QString& version, const QString& action);
