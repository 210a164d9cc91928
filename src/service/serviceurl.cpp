/*
 * Builds the service's URLs from a base domain chosen by precedence: the run domain set for this
 * run, then the host-file override where the use allows it, then the configured setting.
 * ServiceUrl sends plain HTTP only to loopback hosts and rejects any domain that would add a path,
 * query, fragment or user info to the address. The run domain lives in a function-local static,
 * written by SetRunDomain and read by ServiceDomain.
 */
#include "serviceurl.h"

#include "settings.h"
#include "startup.h"

namespace {

// Empty until SetRunDomain is called, and empty means no run domain.
QString& RunDomain() {
    static QString domain;
    return domain;
}

// A bare IPv6 address gets its brackets so a port cannot be mistaken for part of it.
QString Authority(const QString& domain) {
    if (domain.count(u':') > 1 && !domain.startsWith(u'['))
        return u'[' + domain + u']';
    return domain;
}

} // namespace

void SetRunDomain(const QString& domain) {
    RunDomain() = domain;
}

QString ServiceDomain(TDomainUse use) {
    if (!RunDomain().isEmpty())
        return RunDomain();
    if (use == TDomainUse::HostFileApplies && !HostOverride.isEmpty())
        return HostOverride;
    return Settings().sServiceDomain;
}

bool IsLoopbackDomain(const QString& domain) {
    // Parsed as a URL so that a port is split off: "localhost:8765" yields the host "localhost".
    const QUrl url(QStringLiteral("http://") + Authority(domain), QUrl::StrictMode);
    // A domain that carries a path, query or user info is not taken as loopback, so it gets HTTPS.
    if (!url.isValid() || !url.path().isEmpty() || url.hasQuery() || !url.userInfo().isEmpty())
        return false;
    const QString host = url.host();
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") ||
           host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

QUrl ServiceUrl(const QString& path, TDomainUse use) {
    const QString domain = ServiceDomain(use);
    const QString scheme =
        IsLoopbackDomain(domain) ? QStringLiteral("http://") : QStringLiteral("https://");
    const QUrl url(scheme + Authority(domain) + path, QUrl::StrictMode);
    // Anything in the domain beyond host and port would change where the request goes.
    if (!url.isValid() || url.host().isEmpty() || url.path() != path || url.hasQuery() ||
        url.hasFragment() || !url.userInfo().isEmpty())
        return {};
    return url;
}

QUrl ApiUrl(const QString& version, const QString& action) {
    return ServiceUrl(QStringLiteral("/sms/") + version + u'/' + action,
                      TDomainUse::HostFileApplies);
}
