#include "platform/CommonDialog.h"

#include <QFileDialog>
#include <QStringList>

namespace vantrel {

namespace {

// The patterns a user expects one entry to match on a case-sensitive file system.
QStringList WidenedPatterns(const QString& patterns)
{
    QStringList widened;
    const auto add = [&widened](const QString& pattern) {
        if (!widened.contains(pattern))
            widened.append(pattern);
    };
    for (const QString& pattern : patterns.split(u';', Qt::SkipEmptyParts)) {
        const QString trimmed = pattern.trimmed();
        add(trimmed);
        add(trimmed.toUpper());
        if (trimmed.compare(u"*.htm", Qt::CaseInsensitive) == 0) {
            add(QStringLiteral("*.html"));
            add(QStringLiteral("*.HTML"));
        }
    }
    return widened;
}

QString DescriptionWithoutPatterns(const QString& description)
{
    // "Файл настроек эксперта (*.set)" already names its pattern; Qt reads the patterns from the
    // last parentheses, so they are written there once, widened.
    const qsizetype open = description.lastIndexOf(u'(');
    if (open > 0 && description.endsWith(u')'))
        return description.left(open).trimmed();
    return description.trimmed();
}

} // namespace

QString QtFileDialogFilter(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        entries.append(DescriptionWithoutPatterns(parts[i]) + QStringLiteral(" (") +
                       WidenedPatterns(parts[i + 1]).join(u' ') + u')');
    }
    return entries.join(QStringLiteral(";;"));
}

void QtCommonDialog::ShowOpen()
{
    setChosen(QFileDialog::getOpenFileName(parent_, QString(), FileName(),
                                           QtFileDialogFilter(Filter()), nullptr,
                                           QFileDialog::DontUseNativeDialog));
}

void QtCommonDialog::ShowSave()
{
    setChosen(QFileDialog::getSaveFileName(parent_, QString(), FileName(),
                                           QtFileDialogFilter(Filter()), nullptr,
                                           QFileDialog::DontUseNativeDialog));
}

} // namespace vantrel
