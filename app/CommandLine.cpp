/*
 * Turns the argument list into one action with its text or report path, leaving the printing and
 * the exit status to the caller. The checks return at the first match, in this order: a parse
 * error, help, version, too many reports.
 */
#include "app/CommandLine.h"

#include "about/AboutSettings.h"

#include <QCommandLineParser>
#include <QDir>

namespace vantrel {

CommandLine ParseCommandLine(const QStringList& arguments, const QString& workingFolder)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Просмотр отчетов оптимизации тестера стратегий (html-отчет или "
                       "xml-экспорт новой версии терминала): список проходов, сортировка, фильтр "
                       "с шагом назад, анализ, сохранение параметров прохода в .set."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("отчет"),
                                 QStringLiteral("Файл отчета оптимизации, который открыть "
                                                "при запуске: html-отчет (.htm, .html) или "
                                                "xml-экспорт (.xml), с форвардным файлом "
                                                "рядом, если он есть."),
                                 QStringLiteral("[отчет]"));

    CommandLine result;
    // parse() only returns false on a bad option, where process() would print the message and end
    // the program itself.
    if (!parser.parse(arguments)) {
        result.action = CommandLine::Action::Fail;
        result.text = parser.errorText() + u'\n' + parser.helpText();
        return result;
    }
    if (parser.isSet(help)) {
        result.action = CommandLine::Action::ShowHelp;
        result.text = parser.helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.action = CommandLine::Action::ShowVersion;
        result.text = AboutSettings::ProgramTitle() + u'\n';
        return result;
    }
    const QStringList reports = parser.positionalArguments();
    // Empty arguments count here too, so an empty one beside a real path still fails.
    if (reports.size() > 1) {
        result.action = CommandLine::Action::Fail;
        result.text = QStringLiteral("Можно открыть только один отчет.\n") + parser.helpText();
        return result;
    }
    // An empty argument is left as no report, since joining it to the folder would name the folder
    // itself. An absolute path ignores the folder; "../a.htm" from /work/day becomes /work/a.htm.
    if (!reports.isEmpty() && !reports.front().isEmpty())
        result.reportPath = QDir::cleanPath(QDir(workingFolder).absoluteFilePath(reports.front()));
    return result;
}

} // namespace vantrel
