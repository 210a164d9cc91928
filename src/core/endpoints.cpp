#include "core/endpoints.h"

#include "core/settings.h"
#include "core/startup.h"

namespace {

QString g_runDomain;

QString HostOf(const QString& domain) {
    QUrl url;
    url.setAuthority(domain.trimmed());
    return url.host();
}

// An IPv4 address as the URL parser writes a host (it reads "127.1", "0x7f.1"
// and the like into four decimal parts first), inside 127.0.0.0/8.
bool IsLoopbackQuad(QStringView host) {
    const QList<QStringView> parts = host.split(u'.');
    if (parts.size() != 4)
        return false;
    for (const QStringView part : parts) {
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.front() == u'0'))
            return false;
        for (const QChar c : part)
            if (c < u'0' || c > u'9')
                return false;
        if (part.toInt() > 255)
            return false;
    }
    return parts.front() == u"127";
}

// The URL parser writes an IPv6 host in its shortest form, so the loopback
// address reads "::1" and a mapped IPv4 one "::ffff:a.b.c.d".
bool IsLoopbackHost(QStringView host) {
    if (host.contains(u':')) {
        if (const qsizetype scope = host.indexOf(u'%'); scope >= 0)
            host.truncate(scope);
        if (host == u"::1")
            return true;
        constexpr QStringView kMapped = u"::ffff:";
        return host.startsWith(kMapped) && IsLoopbackQuad(host.sliced(kMapped.size()));
    }
    return IsLoopbackQuad(host);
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
    return IsLoopbackHost(host);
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
