/*
 * Checks the sign-up form's fields and turns service error codes into messages. The name, e-mail
 * and password checks are independent predicates. The phone field goes through FilterPhoneInput
 * while it is typed. IsValidRegPhone then strips the separators and looks up the leading one, two
 * or three digits in a fixed set of calling codes, with a separate digit-count range for each
 * prefix length. RegistrationErrorText maps a numeric code to a localized text and falls back to
 * the general error.
 */
#include "account/registrationrules.h"

#include "core/langtext.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// The set is built once, on the first call, from the included list; later calls share it.
const QSet<QString>& CallingCodes() {
    static const QSet<QString> codes{
#include "callingcodes.inc"
    };
    return codes;
}

} // namespace

bool IsValidFullName(const QString& name) {
    // Blanks around the name don't count: "  ab " is too short, while "Ann" passes.
    return name.trimmed().size() >= 3;
}

bool IsValidEmail(const QString& email) {
    // "[A-Za-z0-9][A-Za-z0-9-]*" accepts what "[A-Za-z0-9]+[A-Za-z0-9-]*" does,
    // without the backtracking a long typed name would cost. Top-level domains
    // run from 2 to 63 letters (".software", ".photography", ".example").
    static const QRegularExpression pattern(QStringLiteral(
        "^[_A-Za-z0-9-]+(\\.[_A-Za-z0-9-]+)*@[A-Za-z0-9][A-Za-z0-9-]*(\\.[A-Za-z0-9-]+)*"
        "(\\.[A-Za-z]{2,63})$"));
    // The length check counts surrounding blanks, but the anchored pattern rejects any blank
    // anyway.
    return !email.trimmed().isEmpty() && email.size() >= 5 && pattern.match(email).hasMatch();
}

bool IsValidRegPassword(const QString& password) {
    return password.size() >= 6 && !password.trimmed().isEmpty();
}

QString FilterPhoneInput(const QString& text) {
    QString out;
    int digits = 0;
    for (const QChar c : text) {
        // Only ASCII digits are kept; isDigit alone would also accept digits of other scripts.
        if (c.isDigit() && c.unicode() < 0x80) {
            // Digits past the fourteenth are dropped, while separators that follow them are still
            // kept.
            if (digits == 14)
                continue;
            ++digits;
            out += c;
        } else if (c == u' ' || c == u'(' || c == u')' || c == u'-') {
            out += c;
        }
    }
    return out;
}

QString StripPhoneSeparators(const QString& text) {
    QString out = text;
    out.remove(QRegularExpression(QStringLiteral("[ ()-]")));
    return out;
}

bool IsKnownCallingCode(const QString& code) {
    return CallingCodes().contains(code);
}

bool IsValidRegPhone(const QString& text) {
    // This length test counts separators, so "(12) 3" fails here before anything is stripped.
    if (text.trimmed().isEmpty() || text.size() <= 6)
        return false;
    const QString d = StripPhoneSeparators(text);
    const qsizetype n = d.size();
    // Each prefix length has its own range of total digits: 7 to 15 for one digit, 8 to 16 for
    // two, 9 to 17 for three. The first that fits returns true, so "1234567890" (10 digits) passes
    // if "1" alone is a known code.
    if (IsKnownCallingCode(d.left(1)) && n > 6 && n < 16)
        return true;
    if (IsKnownCallingCode(d.left(2)) && n > 7 && n <= 16)
        return true;
    return IsKnownCallingCode(d.left(3)) && n > 8 && n < 18;
}

QString RegistrationErrorText(const QString& code) {
    struct TErrorText {
        int code;
        const char* key;
        const char* text;
    };
    static const TErrorText texts[] = {
        {-1, "err1", "Such e-mail already exist"},
        {-2, "err2", "This phone number is already associated with an existing account"},
        {-4, "err4", "Short name"},
        {-9, "err9", "An unknown error has occurred. Contact your support"},
        {-10, "err10", "Full name is empty"},
        {-11, "err11", "E-mail is empty"},
        {-12, "err12", "Phone is empty"},
        {-13, "err13", "Password is empty"},
        {-15, "err15", "Short password"},
        {-16, "err16", "Error in e-mail"},
        {-17, "err17", "Empty code"},
    };
    bool ok = false;
    const int number = code.trimmed().toInt(&ok);
    // The default is the entry for -9. It is kept when the code is not a number or matches no
    // entry, so "-3" or "abc" both give the general text.
    const TErrorText* found = &texts[3];
    for (const TErrorText& t : texts)
        if (ok && t.code == number)
            found = &t;
    return LangText("Registration", found->key, found->text);
}
