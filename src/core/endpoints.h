#pragma once

#include <QString>
#include <QUrl>

// Every address of the service comes from one base domain: the "ServiceDomain"
// setting, or a domain set for this run (--host, --sandbox). A domain may carry
// a port ("127.0.0.1:8765").
QString ServiceDomain();
void SetServiceDomainForRun(const QString& domain);
// A domain set for this run (--host, --sandbox), empty when none.
QString ServiceDomainForRun();
// False while the configured domain is empty or still the placeholder and
// this run names no other. "host.txt" alone does not set it: the key request
// never follows it.
bool ServiceAddressSet();
// A domain as typed by a user, "https://sms.example.com/" included, as
// "host[:port]"; empty when it is none.
QString NormalizeServiceDomain(const QString& typed);

// "https://<domain><path>", or plain http for a loopback host, so credentials
// and signed requests never cross a network in the clear. With
// applyHostOverride, the first line of "host.txt" replaces the configured
// domain (not one set for the run).
QUrl ServiceUrl(const QString& path, bool applyHostOverride = true);

// 127.0.0.0/8, ::1 or "localhost", with or without a port.
bool IsLoopbackDomain(const QString& domain);
