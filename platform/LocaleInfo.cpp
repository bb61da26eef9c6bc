#include "platform/LocaleInfo.h"

#include <QLocale>
#include <QStringView>

namespace vantrel {

namespace {

// The locale name that governs numbers, by the POSIX order of precedence.
QString NumericLocaleName()
{
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

// "ru_RU.UTF-8" and "de_DE@euro" name the same numeric conventions as "ru_RU" and "de_DE".
QStringView WithoutCodesetAndModifier(QStringView name)
{
    const qsizetype end = [name] {
        for (qsizetype i = 0; i < name.size(); ++i) {
            if (name[i] == u'.' || name[i] == u'@')
                return i;
        }
        return name.size();
    }();
    return name.left(end);
}

} // namespace

QString UserDecimalSeparator()
{
    const QString fullName = NumericLocaleName();
    const QStringView name = WithoutCodesetAndModifier(fullName);
    if (name.isEmpty() || name == u"C" || name == u"POSIX")
        return QStringLiteral(".");
    return QLocale(name.toString()).decimalPoint().left(1);
}

} // namespace vantrel
