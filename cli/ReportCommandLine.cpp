/*
 * Turns the argument list into a ReportCommandLine, driven by one table of commands that also
 * feeds the usage text. The loop first sorts arguments into options and positional words and
 * checks values on their own; only then is the first positional word looked up as the command, and
 * the options and the number of reports held against its entry. Options may therefore stand before
 * the command. The first problem met ends the parsing. Reports are not opened here, and column
 * names are kept as typed.
 */
#include "cli/ReportCommandLine.h"

#include "platform/Conversions.h"

#include <cmath>

namespace vantrel {

// A new command needs an entry here and one in the map of RunReportCommand; an option named here
// must also be known to the parser's loop, or it is refused as unknown before this list is looked
// at.
const QList<ReportCommandSpec>& ReportCommandSpecs()
{
    // Built on the first call and kept until the program ends, so pointers to its entries stay
    // valid. Each entry gives the name, the least and the greatest number of reports, the options
    // and the summary.
    static const QList<ReportCommandSpec> specs = {
        {QStringLiteral("passes"),
         1,
         1,
         {QStringLiteral("where"), QStringLiteral("sort"), QStringLiteral("csv"),
          QStringLiteral("output"), QStringLiteral("figure"), QStringLiteral("objective")},
         QStringLiteral("все проходы: номер, показатели, входы, производные показатели,\n"
                        "              столбцы устойчивости (показателя --figure, по умолчанию\n"
                        "              прибыли), фронт Парето (целей --objective), с именами\n"
                        "              столбцов окна анализа")},
        {QStringLiteral("importance"),
         1,
         1,
         {QStringLiteral("where"), QStringLiteral("output"), QStringLiteral("figure")},
         QStringLiteral("важность входов для показателя --figure (вкладка \"Важность\"):\n"
                        "              доля дисперсии, ранговая корреляция, значений, диапазон\n"
                        "              в лучших 10 %; после пустой строки - взаимодействия пар\n"
                        "              трех самых важных входов")},
        {QStringLiteral("profile"),
         1,
         1,
         {QStringLiteral("where"), QStringLiteral("output"), QStringLiteral("figure")},
         QStringLiteral("профиль оптимизации показателя --figure (вкладка \"Профиль\"):\n"
                        "              доля прибыльных, среднее, разброс, лучший, ожидаемый\n"
                        "              максимум случайных, процентили")},
        {QStringLiteral("compare"),
         2,
         64,
         {QStringLiteral("figure"), QStringLiteral("output")},
         QStringLiteral("отчеты одной сетки рядом, по значениям входов: проход и показатели\n"
                        "              каждого отчета, в скольких отчетах есть сочетание и в\n"
                        "              скольких прибыльно, минимум, среднее и средний ранг\n"
                        "              показателя --figure (по умолчанию прибыли)")},
        {QStringLiteral("forward"),
         1,
         1,
         {QStringLiteral("forward"), QStringLiteral("where"), QStringLiteral("output")},
         QStringLiteral("вердикт форвардного теста: ранговая корреляция истории и форварда,\n"
                        "              где оказались вперед лучшие проходы, наклон; затем пустая\n"
                        "              строка и вывод словами (--forward ФАЙЛ - форвардный файл)")},
        {QStringLiteral("regions"),
         1,
         1,
         {QStringLiteral("figure"), QStringLiteral("level"), QStringLiteral("where"),
          QStringLiteral("output")},
         QStringLiteral("устойчивые области: связные группы проходов с оценкой устойчивости\n"
                        "              не ниже max - (1 - Q) * |max| (--level Q, по умолчанию 0.8)")},
        {QStringLiteral("next-set"),
         1,
         1,
         {QStringLiteral("output"), QStringLiteral("region"), QStringLiteral("finer"),
          QStringLiteral("figure"), QStringLiteral("level"), QStringLiteral("where")},
         QStringLiteral("файл .set с диапазонами следующей оптимизации вокруг области\n"
                        "              (--region N, по умолчанию 1; --finer - шаг вдвое мельче);\n"
                        "              нужен -o ФАЙЛ")},
    };
    return specs;
}

// The command part is made from the specs, while the options below are written out by hand, so a
// new option has to be added to this text as well.
QString ReportUsage()
{
    QString commands;
    // Two blanks and a name padded to 12 put the summary at column 14, which is why the further
    // lines of the summaries begin with 14 blanks. A name of 12 letters or more would run into its
    // summary.
    for (const ReportCommandSpec& spec : ReportCommandSpecs())
        commands += QStringLiteral("  %1%2\n").arg(spec.name.leftJustified(12), spec.summary);
    return QStringLiteral(
               "Использование: vantrel-report КОМАНДА ОТЧЕТ [ОТЧЕТ...] [параметры]\n"
               "\n"
               "Читает отчет оптимизации (HTML или xml-выгрузку тестера, с форвардным файлом "
               "рядом)\n"
               "без окна и печатает то, что показывает окно \"Анализ проходов\": TSV в UTF-8, "
               "строка\n"
               "заголовков, точка как десятичный знак.\n"
               "\n"
               "Команды:\n") +
           commands +
           QStringLiteral(
               "\n"
               "Параметры:\n"
               "  --where \"СТОЛБЕЦ ОП ЗНАЧЕНИЕ\"  оставить строки, где условие выполнено; ОП: "
               ">, >=,\n"
               "                                <, <=, =; можно повторять (все условия вместе)\n"
               "  --sort \"СТОЛБЕЦ[:desc],...\"    упорядочить (устойчиво, до трех ключей); без "
               "него -\n"
               "                                по номеру прохода\n"
               "  --figure ИМЯ                  показатель анализа (любой числовой столбец)\n"
               "  --level Q                     уровень устойчивых областей, от 0 до 1\n"
               "  --region N                    номер области для next-set\n"
               "  --finer                       шаг следующей оптимизации вдвое мельче\n"
               "  --forward ФАЙЛ                форвардный файл к выгрузке (для forward)\n"
               "  --objective \"СТОЛБЕЦ:max\"     цель фронта Парето (или :min); две или три, "
               "вместо\n"
               "                                \"Прибыль:max\" и \"Просадка %:min\"; столбец "
               "\"Фронт\" -\n"
               "                                ранг по строкам, которые оставляют условия на "
               "другие\n"
               "                                столбцы\n"
               "  --csv                         CSV, как его пишет окно анализа (\",\" и \".\"), "
               "вместо TSV\n"
               "  -o ФАЙЛ                       записать в файл вместо стандартного вывода\n"
               "  -h, --help                    эта справка\n"
               "\n"
               "Код выхода: 0 - готово; 1 - отчет не прочитан; 2 - ошибка в командной строке.\n");
}

// The result is complete only when action is Run; after ShowHelp or Fail the fields hold just what
// was read up to that point.
ReportCommandLine ParseReportCommandLine(const QStringList& arguments)
{
    ReportCommandLine line;
    // Returns a copy of the line, so each check can end the parsing with a single return.
    const auto fail = [&line](const QString& error) {
        line.action = ReportCommandLine::Action::Fail;
        line.error = error;
        return line;
    };
    QStringList positional;
    // Kept because the command may come after its options: whether it takes them can be judged
    // only once the loop is over.
    QStringList given; // the options met, by long name
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        QString value;
        // Moves i onto the value, so the loop does not read it again as an argument. The value may
        // begin with a dash: in "--sort -h" the "-h" is the sort text, not a call for help. The
        // argument reference stays on the option itself, which the error text then names.
        const auto takeValue = [&] {
            if (i + 1 >= arguments.size())
                return false;
            value = arguments[++i];
            return true;
        };
        // Help wins over whatever follows it and needs no command, but an error in an earlier
        // argument is reported first.
        if (argument == u"-h" || argument == u"--help") {
            line.action = ReportCommandLine::Action::ShowHelp;
            return line;
        }
        // Cutting two characters makes "--where" into "where"; "-o" would become empty, so it gets
        // its long name by hand. The name is worked out for positional words too, but they leave
        // the loop before it is used.
        const QString name = argument == u"-o" ? QStringLiteral("output") : argument.mid(2);
        const bool takesValue = name == u"where" || name == u"sort" || name == u"output" ||
                                name == u"figure" || name == u"level" || name == u"objective" ||
                                name == u"region" || name == u"forward";
        const bool isSwitch = name == u"csv" || name == u"finer";
        // A lone "-" counts as a positional word, like anything that does not begin with a dash.
        if (!argument.startsWith(u'-') || argument.size() == 1) {
            positional.append(argument);
            continue;
        }
        // The prefix is tested beside the name because the cut above ignores what it removes:
        // "-xwhere" also gives "where" and must be refused. "--output" passes and means the same
        // as "-o".
        if (!(argument.startsWith(u"--") || argument == u"-o") || (!takesValue && !isSwitch))
            return fail(QStringLiteral("Неизвестный параметр %1.").arg(argument));
        given.append(name);
        if (isSwitch) {
            (name == u"csv" ? line.csv : line.finer) = true;
            continue;
        }
        // An empty value is refused like a missing one, so an empty string in the line can stand
        // for an option that was not given.
        if (!takeValue() || value.isEmpty())
            return fail(QStringLiteral("После %1 нужно значение.").arg(argument));
        // Conditions and objectives add up when repeated; for the other options with a value the
        // last one given wins.
        if (name == u"where") {
            line.where.append(value);
        } else if (name == u"sort") {
            line.sort = value;
        } else if (name == u"output") {
            line.output = value;
        } else if (name == u"figure") {
            line.figure = value;
        } else if (name == u"objective") {
            line.objectives.append(value);
        } else if (name == u"forward") {
            line.forward = value;
        } else if (name == u"level") {
            const std::optional<double> level = LocaleNumber(value, u".");
            // Both ends are allowed. Written as a negated "within the range" so that NaN, for
            // which both comparisons are false, is refused as well.
            if (!level || !(*level >= 0 && *level <= 1))
                return fail(QStringLiteral("--level - число от 0 до 1, а не %1.").arg(value));
            line.level = *level;
        } else if (name == u"region") {
            bool ok = false;
            const int region = value.toInt(&ok);
            // toInt clears ok for text that is not a whole number or does not fit an int. Numbers
            // start at 1 because next-set subtracts one to get an index.
            if (!ok || region < 1)
                return fail(QStringLiteral("--region - номер области от 1, а не %1.").arg(value));
            line.region = region;
        }
    }
    if (positional.isEmpty())
        return fail(QStringLiteral("Не указана команда."));
    // Taking the command off the front leaves just the reports: "passes a.xml" gives the command
    // "passes" and one report.
    line.command = positional.takeFirst();
    const ReportCommandSpec* spec = nullptr;
    for (const ReportCommandSpec& candidate : ReportCommandSpecs()) {
        if (candidate.name == line.command)
            spec = &candidate;
    }
    if (!spec)
        return fail(QStringLiteral("Неизвестная команда %1.").arg(line.command));
    // An option the command does not read is an error rather than being ignored, so "compare" with
    // --where fails instead of comparing all rows.
    for (const QString& option : given) {
        // The options are held by long name, so "output" is turned back into "-o" for the message
        // and the others get their dashes again.
        if (!spec->options.contains(option)) {
            return fail(QStringLiteral("Команда %1 не принимает параметр %2.")
                            .arg(line.command, option == u"output"
                                                   ? QStringLiteral("-o")
                                                   : QStringLiteral("--") + option));
        }
    }
    if (positional.isEmpty())
        return fail(QStringLiteral("Не указан отчет."));
    // Matters for "compare", which needs two; the other commands ask for one, and the check above
    // has covered that.
    if (positional.size() < spec->minReports)
        return fail(QStringLiteral("Команде %1 нужно не меньше %2 отчетов.")
                        .arg(line.command)
                        .arg(spec->minReports));
    // With a limit of one the text says so plainly: two files for "passes" give that form, 65 for
    // "compare" the form with the number.
    if (positional.size() > spec->maxReports) {
        return fail(spec->maxReports == 1
                        ? QStringLiteral("Команда %1 читает один отчет.").arg(line.command)
                        : QStringLiteral("Команда %1 читает не больше %2 отчетов.")
                              .arg(line.command)
                              .arg(spec->maxReports));
    }
    line.reports = positional;
    return line;
}

} // namespace vantrel
