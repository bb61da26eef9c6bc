#include "cli/ReportCommandLine.h"

namespace vantrel {

QStringList ReportCommands()
{
    return {QStringLiteral("passes")};
}

QString ReportUsage()
{
    return QStringLiteral(
        "Использование: vantrel-report КОМАНДА ОТЧЕТ [параметры]\n"
        "\n"
        "Читает отчет оптимизации (HTML или xml-выгрузку тестера, с форвардным файлом рядом)\n"
        "без окна и печатает таблицу окна \"Анализ проходов\": TSV в UTF-8, строка заголовков,\n"
        "точка как десятичный знак.\n"
        "\n"
        "Команды:\n"
        "  passes    все проходы: номер, показатели, входы, производные показатели и\n"
        "            столбцы устойчивости, с именами столбцов окна анализа\n"
        "\n"
        "Параметры:\n"
        "  --where \"СТОЛБЕЦ ОП ЗНАЧЕНИЕ\"  оставить строки, где условие выполнено; ОП: >, >=,\n"
        "                                <, <=, =; можно повторять (все условия вместе)\n"
        "  --sort \"СТОЛБЕЦ[:desc],...\"    упорядочить (устойчиво, до трех ключей); без него -\n"
        "                                по номеру прохода\n"
        "  --csv                         CSV, как его пишет окно анализа (\",\" и \".\"), вместо "
        "TSV\n"
        "  -o ФАЙЛ                       записать в файл вместо стандартного вывода\n"
        "  -h, --help                    эта справка\n"
        "\n"
        "Код выхода: 0 - готово; 1 - отчет не прочитан; 2 - ошибка в командной строке.\n");
}

ReportCommandLine ParseReportCommandLine(const QStringList& arguments)
{
    ReportCommandLine line;
    const auto fail = [&line](const QString& error) {
        line.action = ReportCommandLine::Action::Fail;
        line.error = error;
        return line;
    };
    QStringList positional;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const auto value = [&](QString& into) {
            if (i + 1 >= arguments.size())
                return false;
            into = arguments[++i];
            return true;
        };
        if (argument == u"-h" || argument == u"--help") {
            line.action = ReportCommandLine::Action::ShowHelp;
            return line;
        }
        if (argument == u"--where") {
            QString condition;
            if (!value(condition))
                return fail(QStringLiteral("После --where нужно условие."));
            line.where.append(condition);
        } else if (argument == u"--sort") {
            if (!value(line.sort))
                return fail(QStringLiteral("После --sort нужны столбцы."));
        } else if (argument == u"--csv") {
            line.csv = true;
        } else if (argument == u"-o" || argument == u"--output") {
            if (!value(line.output) || line.output.isEmpty())
                return fail(QStringLiteral("После -o нужно имя файла."));
        } else if (argument.startsWith(u'-') && argument.size() > 1) {
            return fail(QStringLiteral("Неизвестный параметр %1.").arg(argument));
        } else {
            positional.append(argument);
        }
    }
    if (positional.isEmpty())
        return fail(QStringLiteral("Не указана команда."));
    line.command = positional.takeFirst();
    if (!ReportCommands().contains(line.command))
        return fail(QStringLiteral("Неизвестная команда %1.").arg(line.command));
    if (positional.isEmpty())
        return fail(QStringLiteral("Не указан отчет."));
    if (positional.size() > 1)
        return fail(QStringLiteral("Команда %1 читает один отчет.").arg(line.command));
    line.report = positional.front();
    return line;
}

} // namespace vantrel
