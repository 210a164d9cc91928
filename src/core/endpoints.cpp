#include "core/endpoints.h"

#include "core/settings.h"
#include "core/startup.h"

#include <QHostAddress>

namespace {

QString g_runDomain;

QString HostOf(const QString& domain) {
    QUrl url;
    url.setAuthority(domain.trimmed());
    return url.host();
}

} // namespace

QString ServiceDomain() {
    return g_runDomain.isEmpty() ? Settings().sServiceDomain.trimmed() : g_runDomain;
}

void SetServiceDomainForRun(const QString& domain) {
    g_runDomain = domain.trimmed();
}

QString ServiceDomainForRun() {
    return g_runDomain;
}

bool ServiceAddressSet() {
    // "host.txt" does not count: the key request, which every login needs, goes
    // to the configured domain, so an override alone never logs in.
    const QString configured = Settings().sServiceDomain.trimmed();
    return !g_runDomain.isEmpty() ||
           (!configured.isEmpty() &&
            configured.compare(kPlaceholderServiceDomain, Qt::CaseInsensitive) != 0);
}

QString NormalizeServiceDomain(const QString& typed) {
    QString text = typed.trimmed();
    const qsizetype scheme = text.indexOf(QStringLiteral("://"));
    if (scheme >= 0)
        text = text.mid(scheme + 3);
    while (text.endsWith(u'/'))
        text.chop(1);
    QUrl url;
    url.setAuthority(text, QUrl::StrictMode);
    // Only a host and a port: no user part, path, query or blank.
    if (text.isEmpty() || !url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() ||
        text.contains(u'/') || text.contains(u'?') || text.contains(u'#') || text.contains(u' '))
        return {};
    return text;
}

bool IsLoopbackDomain(const QString& domain) {
    const QString host = HostOf(domain);
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QUrl ServiceUrl(const QString& path, bool applyHostOverride) {
    // A domain given for this run (--host, --sandbox) is the user's explicit
    // choice and wins over "host.txt".
    const QString domain = applyHostOverride && !HostOverride.isEmpty() && g_runDomain.isEmpty()
                               ? HostOverride
                               : ServiceDomain();
    QUrl url;
    url.setScheme(IsLoopbackDomain(domain) ? QStringLiteral("http") : QStringLiteral("https"));
    url.setAuthority(domain.trimmed());
    url.setPath(path);
    return url;
}
