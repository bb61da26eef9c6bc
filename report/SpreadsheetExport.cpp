#include "report/SpreadsheetExport.h"

#include "platform/Conversions.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace vantrel {

namespace {

constexpr QStringView sheetName = u"Tester Optimizator Results";
constexpr qsizetype pieceBytes = qsizetype(1) << 16;

struct MetricNames {
    ExportMetric metric;
    const char16_t* english;
    const char16_t* caption;
};

constexpr std::array<MetricNames, ExportMetricCount> metricNames{{
    {ExportMetric::Pass, u"Pass", u"Проход"},
    {ExportMetric::Result, u"Result", u"Результат"},
    {ExportMetric::Profit, u"Profit", u"Прибыль"},
    {ExportMetric::ExpectedPayoff, u"Expected Payoff", u"Матожидание выигрыша"},
    {ExportMetric::ProfitFactor, u"Profit Factor", u"Прибыльность"},
    {ExportMetric::RecoveryFactor, u"Recovery Factor", u"Фактор восстановления"},
    {ExportMetric::SharpeRatio, u"Sharpe Ratio", u"Коэффициент Шарпа"},
    {ExportMetric::Custom, u"Custom", u"Custom"},
    {ExportMetric::EquityDdPercent, u"Equity DD %", u"Просадка %"},
    {ExportMetric::Trades, u"Trades", u"Всего сделок"},
    {ExportMetric::ForwardResult, u"Forward Result", u"Форвард результат"},
    {ExportMetric::BackResult, u"Back Result", u"Бэк результат"},
}};

// Every name a terminal may write for a metric, in the normal form of normalHeader(). The
// English and Russian terminals' own words come first; the rest are the variants their
// translations have used or plausibly use.
struct Alias {
    const char16_t* name;
    ExportMetric metric;
};

constexpr Alias aliases[] = {
    {u"pass", ExportMetric::Pass},
    {u"passes", ExportMetric::Pass},
    {u"проход", ExportMetric::Pass},
    {u"проходы", ExportMetric::Pass},
    {u"номер прохода", ExportMetric::Pass},
    {u"№ прохода", ExportMetric::Pass},
    {u"№", ExportMetric::Pass},
    {u"result", ExportMetric::Result},
    {u"результат", ExportMetric::Result},
    {u"profit", ExportMetric::Profit},
    {u"net profit", ExportMetric::Profit},
    {u"total net profit", ExportMetric::Profit},
    {u"прибыль", ExportMetric::Profit},
    {u"чистая прибыль", ExportMetric::Profit},
    {u"общая чистая прибыль", ExportMetric::Profit},
    {u"expected payoff", ExportMetric::ExpectedPayoff},
    {u"payoff", ExportMetric::ExpectedPayoff},
    {u"матожидание выигрыша", ExportMetric::ExpectedPayoff},
    {u"матожидание", ExportMetric::ExpectedPayoff},
    {u"мат ожидание выигрыша", ExportMetric::ExpectedPayoff},
    {u"мат. ожидание выигрыша", ExportMetric::ExpectedPayoff},
    {u"мат.ожидание выигрыша", ExportMetric::ExpectedPayoff},
    {u"математическое ожидание выигрыша", ExportMetric::ExpectedPayoff},
    {u"ожидаемый выигрыш", ExportMetric::ExpectedPayoff},
    {u"ожидаемая прибыль", ExportMetric::ExpectedPayoff},
    {u"profit factor", ExportMetric::ProfitFactor},
    {u"прибыльность", ExportMetric::ProfitFactor},
    {u"фактор прибыли", ExportMetric::ProfitFactor},
    {u"профит фактор", ExportMetric::ProfitFactor},
    {u"recovery factor", ExportMetric::RecoveryFactor},
    {u"фактор восстановления", ExportMetric::RecoveryFactor},
    {u"коэффициент восстановления", ExportMetric::RecoveryFactor},
    {u"sharpe ratio", ExportMetric::SharpeRatio},
    {u"sharpe", ExportMetric::SharpeRatio},
    {u"коэффициент шарпа", ExportMetric::SharpeRatio},
    {u"коэф. шарпа", ExportMetric::SharpeRatio},
    {u"коэфф. шарпа", ExportMetric::SharpeRatio},
    {u"шарп", ExportMetric::SharpeRatio},
    {u"custom", ExportMetric::Custom},
    {u"custom max", ExportMetric::Custom},
    {u"пользовательский", ExportMetric::Custom},
    {u"пользовательский критерий", ExportMetric::Custom},
    {u"equity dd%", ExportMetric::EquityDdPercent},
    {u"equity dd", ExportMetric::EquityDdPercent},
    {u"equity drawdown%", ExportMetric::EquityDdPercent},
    {u"просадка средств%", ExportMetric::EquityDdPercent},
    {u"просадка по средствам%", ExportMetric::EquityDdPercent},
    {u"максимальная просадка средств%", ExportMetric::EquityDdPercent},
    {u"просадка эквити%", ExportMetric::EquityDdPercent},
    {u"просадка средств", ExportMetric::EquityDdPercent},
    {u"просадка%", ExportMetric::EquityDdPercent},
    {u"trades", ExportMetric::Trades},
    {u"total trades", ExportMetric::Trades},
    {u"deals", ExportMetric::Trades},
    {u"всего трейдов", ExportMetric::Trades},
    {u"трейды", ExportMetric::Trades},
    {u"трейдов", ExportMetric::Trades},
    {u"всего сделок", ExportMetric::Trades},
    {u"сделок", ExportMetric::Trades},
    {u"сделки", ExportMetric::Trades},
    {u"количество сделок", ExportMetric::Trades},
    {u"всего трейдов (сделок)", ExportMetric::Trades},
    {u"forward result", ExportMetric::ForwardResult},
    {u"forward", ExportMetric::ForwardResult},
    {u"форвард результат", ExportMetric::ForwardResult},
    {u"форвардный результат", ExportMetric::ForwardResult},
    {u"результат форварда", ExportMetric::ForwardResult},
    {u"прямой результат", ExportMetric::ForwardResult},
    {u"форвард", ExportMetric::ForwardResult},
    {u"back result", ExportMetric::BackResult},
    {u"back", ExportMetric::BackResult},
    {u"бэк результат", ExportMetric::BackResult},
    {u"бек результат", ExportMetric::BackResult},
    {u"результат бэка", ExportMetric::BackResult},
    {u"обратный результат", ExportMetric::BackResult},
    {u"бэктест результат", ExportMetric::BackResult},
};

// Lower case, "ё" as "е", hyphens, underscores and every run of blanks as one blank, no blank at
// the ends, and no blank or comma before "%".
QString normalHeader(QStringView header)
{
    QString out;
    out.reserve(header.size());
    bool blank = false;
    for (const QChar raw : header) {
        QChar c = raw.toLower();
        if (c == u'ё')
            c = u'е';
        if (c.isSpace() || c == u'-' || c == u'_' || c == QChar(0x2013)) {
            blank = !out.isEmpty();
            continue;
        }
        if (c == u'%') {
            while (out.endsWith(u' ') || out.endsWith(u','))
                out.chop(1);
            blank = false;
        }
        if (blank)
            out.append(u' ');
        blank = false;
        out.append(c);
    }
    return out;
}

const QHash<QString, ExportMetric>& aliasTable()
{
    static const QHash<QString, ExportMetric> table = [] {
        QHash<QString, ExportMetric> t;
        for (const Alias& alias : aliases)
            t.insert(normalHeader(QStringView(alias.name)), alias.metric);
        for (const MetricNames& names : metricNames) {
            t.insert(normalHeader(QStringView(names.english)), names.metric);
            t.insert(normalHeader(QStringView(names.caption)), names.metric);
        }
        return t;
    }();
    return table;
}

QByteArrayView trimmedBytes(QByteArrayView bytes)
{
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (begin < end && blank(bytes[begin]))
        ++begin;
    while (end > begin && blank(bytes[end - 1]))
        --end;
    return bytes.sliced(begin, end - begin);
}

// Plain decimal numbers with "." only, as SpreadsheetML writes them.
std::optional<double> numberOf(QByteArrayView bytes)
{
    const QByteArrayView text = trimmedBytes(bytes);
    if (text.isEmpty() || text.size() > 64)
        return std::nullopt;
    const QString wide = QString::fromLatin1(text);
    return LocaleNumber(wide, u".");
}

// The common form, checked without building a text: an optional "-", digits, and at most one
// "." between digits.
bool isPlainNumber(QByteArrayView text)
{
    qsizetype k = 0;
    if (k < text.size() && text[k] == '-')
        ++k;
    const qsizetype digitsFrom = k;
    while (k < text.size() && text[k] >= '0' && text[k] <= '9')
        ++k;
    if (k == digitsFrom)
        return false;
    if (k < text.size() && text[k] == '.') {
        const qsizetype fractionFrom = ++k;
        while (k < text.size() && text[k] >= '0' && text[k] <= '9')
            ++k;
        if (k == fractionFrom)
            return false;
    }
    return k == text.size();
}

// A pass number: plain digits, at most 18 of them.
std::optional<qint64> passNumberOf(QByteArrayView bytes)
{
    const QByteArrayView text = trimmedBytes(bytes);
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

QString drawdownText(std::optional<double> profit, std::optional<double> factor)
{
    if (!profit || !factor || *factor == 0.0)
        return {};
    const double value = *profit / *factor;
    if (!std::isfinite(value))
        return {};
    QString text = PatternText(value, u"0.00", u".");
    if (text == u"-0.00")
        text = QStringLiteral("0.00");
    return text;
}

bool isBomOrBlank(QByteArrayView head, qsizetype& at)
{
    const qsizetype before = at;
    while (at < head.size() &&
           (head[at] == ' ' || head[at] == '\t' || head[at] == '\r' || head[at] == '\n'))
        ++at;
    return at != before;
}

} // namespace

QString ExportMetricName(ExportMetric metric)
{
    return QString::fromUtf16(metricNames[size_t(metric)].english);
}

QString ExportMetricCaption(ExportMetric metric)
{
    return QString::fromUtf16(metricNames[size_t(metric)].caption);
}

std::optional<ExportMetric> ExportMetricOfHeader(QStringView header)
{
    const auto& table = aliasTable();
    const auto found = table.constFind(normalHeader(header));
    if (found == table.constEnd())
        return std::nullopt;
    return *found;
}

bool LooksLikeSpreadsheetExport(QByteArrayView head)
{
    // The text as characters: UTF-16 files are narrowed to their low bytes, which is enough for
    // the ASCII markup looked for.
    QByteArray narrow;
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        const bool little = head.startsWith("\xFF\xFE");
        for (qsizetype k = 2; k + 1 < head.size(); k += 2) {
            const char low = little ? head[k] : head[k + 1];
            const char high = little ? head[k + 1] : head[k];
            narrow.append(high == 0 ? low : '\x7F');
        }
    } else {
        narrow =
            head.startsWith("\xEF\xBB\xBF") ? head.sliced(3).toByteArray() : head.toByteArray();
    }
    const QByteArrayView text(narrow);
    qsizetype at = 0;
    for (;;) {
        isBomOrBlank(text, at);
        const QByteArrayView rest = text.sliced(at);
        if (rest.startsWith("<?mso-application")) {
            const qsizetype end = rest.indexOf("?>");
            const QByteArrayView pi = rest.first(end < 0 ? rest.size() : end);
            return pi.contains("Excel.Sheet");
        }
        if (rest.startsWith("<?") || rest.startsWith("<!--") || rest.startsWith("<!DOCTYPE")) {
            const QByteArrayView close = rest.startsWith("<?")     ? QByteArrayView("?>")
                                         : rest.startsWith("<!--") ? QByteArrayView("-->")
                                                                   : QByteArrayView(">");
            const qsizetype end = rest.indexOf(close);
            if (end < 0)
                return false;
            at += end + close.size();
            continue;
        }
        if (!rest.startsWith("<"))
            return false;
        // The root element: Workbook, with or without a prefix, in the spreadsheet namespace.
        const qsizetype end = rest.indexOf('>');
        const QByteArrayView tag = rest.first(end < 0 ? rest.size() : end);
        qsizetype nameEnd = 1;
        while (nameEnd < tag.size() && tag[nameEnd] != ' ' && tag[nameEnd] != '\t' &&
               tag[nameEnd] != '\r' && tag[nameEnd] != '\n' && tag[nameEnd] != '/')
            ++nameEnd;
        const QByteArrayView name = tag.sliced(1, nameEnd - 1);
        const qsizetype colon = name.indexOf(':');
        const QByteArrayView local = colon < 0 ? name : name.sliced(colon + 1);
        return local == "Workbook" && tag.contains("urn:schemas-microsoft-com:office:spreadsheet");
    }
}

bool LooksLikeSpreadsheetExportFile(const QString& path)
{
    // A pipe or a device would block the read or never end.
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return LooksLikeSpreadsheetExport(file.read(4096));
}

// ---------------------------------------------------------------------------------------------
// The table's storage and its accessors.

QString SpreadsheetExport::Property(QStringView name) const
{
    for (const auto& [key, value] : properties_)
        if (key == name)
            return value;
    return {};
}

std::optional<int> SpreadsheetExport::MetricColumn(ExportMetric metric) const
{
    const qint32 column = metricColumn_[size_t(metric)];
    if (column < 0 || header_.isEmpty())
        return std::nullopt;
    return column;
}

bool SpreadsheetExport::IsForward() const
{
    return HasMetric(ExportMetric::ForwardResult) || HasMetric(ExportMetric::BackResult);
}

QList<ExportMetric> SpreadsheetExport::Metrics() const
{
    std::vector<std::pair<int, ExportMetric>> present;
    for (int k = 0; k < ExportMetricCount; ++k)
        if (const auto column = MetricColumn(ExportMetric(k)))
            present.emplace_back(*column, ExportMetric(k));
    std::sort(present.begin(), present.end());
    QList<ExportMetric> out;
    for (const auto& entry : present)
        out.append(entry.second);
    return out;
}

QByteArrayView SpreadsheetExport::cellAt(quint32 cellIndex) const
{
    const quint32 begin = cellIndex == 0 ? 0 : cells_[cellIndex - 1].end;
    return QByteArrayView(text_.constData() + begin, cells_[cellIndex].end - begin);
}

QByteArrayView SpreadsheetExport::cellBytes(qsizetype pass, int column) const
{
    if (pass < 0 || pass >= PassCount() || column < 0)
        return {};
    const auto first = cells_.begin() + rowFirstCell_[size_t(pass)];
    const auto last = cells_.begin() + rowFirstCell_[size_t(pass) + 1];
    const auto found =
        std::lower_bound(first, last, quint32(column), [](const StoredCell& cell, quint32 wanted) {
            return cell.column < wanted;
        });
    if (found == last || found->column != quint32(column))
        return {};
    return cellAt(quint32(found - cells_.begin()));
}

QString SpreadsheetExport::CellText(qsizetype pass, int column) const
{
    return QString::fromUtf8(cellBytes(pass, column));
}

QString SpreadsheetExport::PassText(qsizetype pass) const
{
    return MetricText(pass, ExportMetric::Pass);
}

std::optional<qsizetype> SpreadsheetExport::IndexOfPass(qint64 number) const
{
    const auto found = std::lower_bound(passIndex_.begin(), passIndex_.end(),
                                        std::pair<qint64, quint32>(number, 0));
    if (found == passIndex_.end() || found->first != number)
        return std::nullopt;
    return qsizetype(found->second);
}

QString SpreadsheetExport::MetricText(qsizetype pass, ExportMetric metric) const
{
    const auto column = MetricColumn(metric);
    if (!column)
        return {};
    return QString::fromUtf8(trimmedBytes(cellBytes(pass, *column)));
}

std::optional<double> SpreadsheetExport::MetricValue(qsizetype pass, ExportMetric metric) const
{
    const auto column = MetricColumn(metric);
    if (!column)
        return std::nullopt;
    return numberOf(cellBytes(pass, *column));
}

std::array<QString, ExportFigure::Count> SpreadsheetExport::Figures(qsizetype pass) const
{
    return {
        MetricText(pass, ExportMetric::Profit),
        MetricText(pass, ExportMetric::Trades),
        MetricText(pass, ExportMetric::ProfitFactor),
        MetricText(pass, ExportMetric::ExpectedPayoff),
        drawdownText(MetricValue(pass, ExportMetric::Profit),
                     MetricValue(pass, ExportMetric::RecoveryFactor)),
        MetricText(pass, ExportMetric::EquityDdPercent),
    };
}

std::array<QString, ExportFigure::Count>
SpreadsheetExport::Figures(qsizetype pass, QStringView decimalSeparator) const
{
    std::array<QString, ExportFigure::Count> figures = Figures(pass);
    for (int k = 0; k < ExportFigure::Count; ++k) {
        if (k == ExportFigure::Trades)
            continue;
        if (decimalSeparator == u",")
            figures[size_t(k)].replace(u'.', u',');
        else if (decimalSeparator != u".")
            figures[size_t(k)].clear();
    }
    return figures;
}

QString SpreadsheetExport::InputValue(qsizetype pass, int input) const
{
    if (input < 0 || input >= inputNames_.size())
        return {};
    return CellText(pass, int(inputColumns_[size_t(input)]));
}

QList<std::pair<QString, QString>> SpreadsheetExport::Inputs(qsizetype pass) const
{
    QList<std::pair<QString, QString>> out;
    out.reserve(inputNames_.size());
    for (int k = 0; k < inputNames_.size(); ++k)
        out.append({inputNames_[k], InputValue(pass, k)});
    return out;
}

QString SpreadsheetExport::ParameterText(qsizetype pass) const
{
    // Built as UTF-8 and decoded once: the values are bytes of text_ already.
    QByteArray out;
    out.reserve(256);
    for (int k = 0; k < inputNames_.size(); ++k) {
        if (k > 0)
            out.append("; ", 2);
        out.append(inputNamesUtf8_[k]);
        out.append('=');
        out.append(cellBytes(pass, int(inputColumns_[size_t(k)])));
    }
    return QString::fromUtf8(out);
}

qsizetype SpreadsheetExport::StorageBytes() const
{
    return text_.capacity() + qsizetype(cells_.capacity() * sizeof(StoredCell)) +
           qsizetype(rowFirstCell_.capacity() * sizeof(quint32)) +
           qsizetype(passNumbers_.capacity() * sizeof(qint64)) +
           qsizetype(passIndex_.capacity() * sizeof(std::pair<qint64, quint32>));
}

// ---------------------------------------------------------------------------------------------
// The reader: libxml2's SAX callbacks in one forward pass over the file, fed piece by piece.

namespace {

constexpr std::string_view spreadsheetNs8 = "urn:schemas-microsoft-com:office:spreadsheet";

std::string_view view(const xmlChar* text)
{
    return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

struct XmlName {
    std::string_view uri;
    std::string_view local;
};

bool isSpreadsheet(const XmlName& name, std::string_view local)
{
    return name.local == local && name.uri == spreadsheetNs8;
}

// Appends without the general insert path: the cell texts are short and many.
void appendBytes(QByteArray& out, const char* text, int length)
{
    const qsizetype size = out.size();
    if (out.capacity() - size < length)
        out.reserve(std::max<qsizetype>(2 * out.capacity(), size + length + 4096));
    out.resize(size + length);
    std::memcpy(out.data() + size, text, size_t(length));
}

// libxml2 gives five pointers per attribute: local name, prefix, namespace, value, value end.
struct Attributes {
    const xmlChar** items;
    int count;
};

// An attribute in the spreadsheet namespace (ss:Index), or without a namespace, which some
// writers leave off.
std::optional<std::string_view> attributeValue(const Attributes& attributes, std::string_view local)
{
    for (int k = 0; k < attributes.count; ++k) {
        const xmlChar** at = attributes.items + 5 * k;
        const std::string_view uri = view(at[2]);
        if (view(at[0]) == local && (uri.empty() || uri == spreadsheetNs8))
            return std::string_view(reinterpret_cast<const char*>(at[3]), size_t(at[4] - at[3]));
    }
    return std::nullopt;
}

std::optional<qint64> wholeAttribute(std::optional<std::string_view> text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value =
        QByteArrayView(text->data(), qsizetype(text->size())).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

class SpreadsheetExportBuilder {
public:
    SpreadsheetExport Read(QIODevice& device, qint64 sizeLimit);

    static SpreadsheetExport Failed(QString message)
    {
        SpreadsheetExport failed;
        failed.error_ = std::move(message);
        failed.metricColumn_.fill(-1);
        return failed;
    }

private:
    enum class Place { Outside, Properties, Property, Sheet, Table, Row, Cell, Data };

    static void onStart(void* self, const xmlChar* local, const xmlChar*, const xmlChar* uri, int,
                        const xmlChar**, int attributeCount, int, const xmlChar** attributes)
    {
        static_cast<SpreadsheetExportBuilder*>(self)->start({view(uri), view(local)},
                                                            {attributes, attributeCount});
    }
    static void onEnd(void* self, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        static_cast<SpreadsheetExportBuilder*>(self)->end();
    }
    static void onText(void* self, const xmlChar* text, int length)
    {
        static_cast<SpreadsheetExportBuilder*>(self)->characters(
            reinterpret_cast<const char*>(text), length);
    }
    // Errors are read from the parser when it stops; nothing is printed.
    static void onError(void*, xmlErrorPtr) {}

    void start(const XmlName& name, const Attributes& attributes);
    // Whether the element is the spreadsheet's one of that name. libxml2 keeps one copy of each
    // namespace name, so after the first match the pointer decides.
    bool inSpreadsheet(const XmlName& name, std::string_view local)
    {
        if (name.local != local)
            return false;
        if (name.uri.data() == spreadsheetUri_ && spreadsheetUri_)
            return true;
        if (!isSpreadsheet(name, local))
            return false;
        spreadsheetUri_ = name.uri.data();
        return true;
    }
    void end();
    void characters(const char* text, int length);
    void startRow();
    void endRow();
    void startCell(const Attributes& attributes);
    void endCell();
    void finishSheet();
    void finishHeader();
    void fail(QString message);
    void stop();
    // A sheet that is no results table: the end when it is the named sheet; otherwise a later
    // sheet of that name may still come, and the fault counts only when none does.
    void sheetFails(QString message);
    void dropRow();
    void warnAboutRows();
    QString where() const;

    xmlParserCtxtPtr parser_ = nullptr;
    const char* spreadsheetUri_ = nullptr;
    SpreadsheetExport out_;
    Place place_ = Place::Outside;
    bool rootSeen_ = false;
    bool done_ = false;
    // Skips an element with all it holds: its tags are counted off as they come.
    int skipDepth_ = 0;
    int propertyDepth_ = 0;
    QByteArray propertyName_;
    QByteArray propertyText_;

    // The sheet being read; the first worksheet is kept while a later one may carry the name.
    bool inSheet_ = false;
    bool sheetTaken_ = false;   // a sheet's rows are in out_
    bool sheetIsNamed_ = false; // and it is "Tester Optimizator Results"
    bool tableSeen_ = false;
    bool headerRead_ = false;
    bool sheetFailed_ = false;
    QString sheetError_;
    int columnCount_ = 0;

    // The row being read.
    qsizetype rowNumber_ = 0; // 1-based position of the row in the table, for messages
    bool rowHasCell_ = false;
    bool rowTooLong_ = false;
    qint64 nextColumn_ = 0; // 0-based
    qint64 cellColumn_ = -1;
    qsizetype cellStart_ = 0; // in text_
    bool cellTooLong_ = false;
    int dataDepth_ = 0;
    QList<QByteArray> headerTexts_;
    QByteArray headerCell_;
    quint32 rowFirst_ = 0;

    // Counts for the warnings.
    qsizetype badPassRows_ = 0;
    qsizetype firstBadPassRow_ = 0;
    qsizetype longCellRows_ = 0;
    qsizetype firstLongCellRow_ = 0;
    std::array<qsizetype, ExportMetricCount> badNumbers_{};
    std::array<qsizetype, ExportMetricCount> firstBadNumberRow_{};
    std::vector<qint32> columnMetric_; // per header column: its metric, or -1 for an input
};

QString SpreadsheetExportBuilder::where() const
{
    return QStringLiteral("строка %1 файла").arg(xmlSAX2GetLineNumber(parser_));
}

void SpreadsheetExportBuilder::fail(QString message)
{
    if (out_.error_.isEmpty())
        out_.error_ = std::move(message);
    stop();
}

void SpreadsheetExportBuilder::stop()
{
    if (!done_) {
        done_ = true;
        xmlStopParser(parser_);
    }
}

void SpreadsheetExportBuilder::sheetFails(QString message)
{
    if (sheetIsNamed_) {
        fail(std::move(message));
        return;
    }
    sheetFailed_ = true;
    if (sheetError_.isEmpty())
        sheetError_ = std::move(message);
}

void SpreadsheetExportBuilder::dropRow()
{
    out_.cells_.resize(rowFirst_);
    out_.text_.truncate(rowFirst_ == 0 ? 0 : out_.cells_.back().end);
}

SpreadsheetExport SpreadsheetExportBuilder::Read(QIODevice& device, qint64 sizeLimit)
{
    out_.metricColumn_.fill(-1);
    xmlInitParser();
    xmlSAXHandler handler{};
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = &onStart;
    handler.endElementNs = &onEnd;
    handler.characters = &onText;
    handler.cdataBlock = &onText;
    handler.serror = &onError;
    // Entities are never expanded: without a getEntity handler the parser looks an entity up
    // only when its user data is the parser itself, which it is not here, so every reference
    // but the five predefined ones is an error. The large-document option then only lifts the
    // bound on one text, whose pieces arrive one by one.
    parser_ = xmlCreatePushParserCtxt(&handler, this, nullptr, 0, nullptr);
    if (!parser_)
        return Failed(QStringLiteral("не хватает памяти для чтения файла"));
    const auto freeParser = qScopeGuard([&] {
        // An internal DTD leaves a document of its declarations behind, which is the caller's.
        if (parser_->myDoc)
            xmlFreeDoc(parser_->myDoc);
        xmlFreeParserCtxt(parser_);
    });
    xmlCtxtUseOptions(parser_, XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOCDATA);

    qint64 total = 0;
    bool brokenInTable = false;
    bool premature = false;
    QString errorText;
    QByteArray piece(pieceBytes, Qt::Uninitialized);
    while (!done_) {
        const qint64 read = device.read(piece.data(), piece.size());
        if (read < 0) {
            fail(QStringLiteral("файл не читается: %1").arg(device.errorString()));
            break;
        }
        total += read;
        if (total > sizeLimit) {
            fail(QStringLiteral("файл больше %1 МБ: такой таблицы программа не читает")
                     .arg(sizeLimit >> 20));
            break;
        }
        const bool last = read == 0;
        const int status = xmlParseChunk(parser_, piece.constData(), int(read), last ? 1 : 0);
        if (done_)
            break; // stopped on purpose
        if (status != 0 || !parser_->wellFormed) {
            premature = last;
            const xmlErrorPtr error = xmlCtxtGetLastError(parser_);
            errorText = error && error->message ? QString::fromUtf8(error->message).trimmed()
                                                : QStringLiteral("ошибка разбора");
            brokenInTable = true;
            break;
        }
        if (last)
            break;
    }
    if (brokenInTable) {
        if (!rootSeen_) {
            fail(total == 0 ? QStringLiteral("файл пуст")
                            : QStringLiteral("файл не является XML-таблицей оптимизации: это не "
                                             "XML (%1, %2)")
                                  .arg(errorText, where()));
        } else if (!headerRead_) {
            fail(premature ? QStringLiteral("файл обрывается раньше строки заголовка таблицы")
                           : QStringLiteral("ошибка XML раньше строки заголовка таблицы (%1, %2)")
                                 .arg(errorText, where()));
        } else {
            // The rows read so far stay; the row under way goes.
            if (place_ >= Place::Row && inSheet_)
                dropRow();
            if (inSheet_)
                finishSheet();
            out_.truncated_ = true;
            out_.warnings_.append(
                premature ? QStringLiteral("файл обрывается: прочитаны только первые %1 проходов")
                                .arg(out_.PassCount())
                          : QStringLiteral("ошибка XML в файле (%1, %2): прочитаны только первые "
                                           "%3 проходов")
                                .arg(errorText, where())
                                .arg(out_.PassCount()));
        }
    }
    if (out_.Ok() && sheetFailed_)
        fail(sheetError_);
    if (out_.Ok()) {
        if (!rootSeen_)
            fail(QStringLiteral("файл пуст"));
        else if (!sheetTaken_)
            fail(QStringLiteral("в файле нет листа таблицы (Worksheet)"));
        else if (!headerRead_ || out_.header_.isEmpty())
            fail(QStringLiteral("в таблице нет строки заголовка"));
    }
    if (!out_.Ok())
        return Failed(out_.error_);
    warnAboutRows();

    out_.passIndex_.reserve(out_.passNumbers_.size());
    for (size_t k = 0; k < out_.passNumbers_.size(); ++k)
        out_.passIndex_.emplace_back(out_.passNumbers_[k], quint32(k));
    std::sort(out_.passIndex_.begin(), out_.passIndex_.end());
    out_.text_.squeeze();
    out_.cells_.shrink_to_fit();
    out_.rowFirstCell_.shrink_to_fit();
    out_.passNumbers_.shrink_to_fit();
    return std::move(out_);
}

void SpreadsheetExportBuilder::start(const XmlName& name, const Attributes& attributes)
{
    if (skipDepth_ > 0) {
        ++skipDepth_;
        return;
    }
    if (!rootSeen_) {
        rootSeen_ = true;
        if (!inSpreadsheet(name, "Workbook")) {
            fail(QStringLiteral("файл XML не является таблицей оптимизации: его корневой "
                                "элемент «%1» (%2), а не Workbook таблицы Excel")
                     .arg(fromUtf8(name.local), fromUtf8(name.uri)));
        }
        return;
    }
    switch (place_) {
    case Place::Outside:
        if (name.local == "DocumentProperties" || name.local == "CustomDocumentProperties") {
            place_ = Place::Properties;
        } else if (inSpreadsheet(name, "Worksheet")) {
            const std::optional<std::string_view> sheetAttribute =
                attributeValue(attributes, "Name");
            const QString sheet = sheetAttribute ? fromUtf8(*sheetAttribute) : QString();
            if (sheetTaken_ && sheet != sheetName) {
                // A later sheet is read only when it carries the name and the kept one does not.
                skipDepth_ = 1;
                return;
            }
            if (sheetTaken_) {
                // Start over on the named sheet.
                SpreadsheetExport fresh;
                fresh.properties_ = std::move(out_.properties_);
                fresh.metricColumn_.fill(-1);
                out_ = std::move(fresh);
                headerRead_ = false;
                sheetFailed_ = false;
                sheetError_.clear();
                headerTexts_.clear();
                tableSeen_ = false;
                columnCount_ = 0;
                rowNumber_ = 0;
                badPassRows_ = longCellRows_ = 0;
                badNumbers_.fill(0);
            }
            inSheet_ = true;
            sheetTaken_ = true;
            sheetIsNamed_ = sheet == sheetName;
            out_.worksheet_ = sheet;
            place_ = Place::Sheet;
        } else {
            skipDepth_ = 1;
        }
        return;
    case Place::Properties:
        propertyName_ = QByteArray(name.local.data(), qsizetype(name.local.size()));
        propertyText_.clear();
        propertyDepth_ = 1;
        place_ = Place::Property;
        return;
    case Place::Property:
        ++propertyDepth_;
        return;
    case Place::Sheet:
        if (inSpreadsheet(name, "Table") && !tableSeen_) {
            tableSeen_ = true;
            place_ = Place::Table;
        } else {
            skipDepth_ = 1;
        }
        return;
    case Place::Table:
        if (inSpreadsheet(name, "Row"))
            startRow();
        else
            skipDepth_ = 1;
        return;
    case Place::Row:
        if (inSpreadsheet(name, "Cell"))
            startCell(attributes);
        else
            skipDepth_ = 1;
        return;
    case Place::Cell:
        if (inSpreadsheet(name, "Data")) {
            place_ = Place::Data;
            dataDepth_ = 1;
        } else {
            skipDepth_ = 1;
        }
        return;
    case Place::Data:
        // Rich text inside Data (<B>, <Font>...): its characters belong to the cell.
        ++dataDepth_;
        return;
    }
}

void SpreadsheetExportBuilder::characters(const char* text, int length)
{
    if (skipDepth_ > 0)
        return;
    if (place_ == Place::Data) {
        if (!headerRead_) {
            headerCell_.append(text, length);
            if (headerCell_.size() > MaxCellBytes)
                fail(QStringLiteral("в заголовке таблицы ячейка длиннее %1 МБ")
                         .arg(MaxCellBytes >> 20));
        } else if (!cellTooLong_ && cellColumn_ >= 0) {
            appendBytes(out_.text_, text, length);
            if (out_.text_.size() - cellStart_ > MaxCellBytes) {
                cellTooLong_ = true;
                out_.text_.truncate(cellStart_);
            }
        }
    } else if (place_ == Place::Property && propertyDepth_ == 1) {
        propertyText_.append(text, length);
        if (propertyText_.size() > MaxCellBytes)
            propertyText_.truncate(MaxCellBytes);
    }
}

void SpreadsheetExportBuilder::end()
{
    if (skipDepth_ > 0) {
        --skipDepth_;
        return;
    }
    switch (place_) {
    case Place::Outside:
        return; // the end of Workbook
    case Place::Properties:
        place_ = Place::Outside;
        return;
    case Place::Property:
        if (--propertyDepth_ == 0) {
            out_.properties_.append(
                {QString::fromUtf8(propertyName_), QString::fromUtf8(propertyText_)});
            place_ = Place::Properties;
        }
        return;
    case Place::Sheet:
        finishSheet();
        place_ = Place::Outside;
        // The named sheet is all that is wanted: the rest of the file is not read.
        if (sheetIsNamed_ && out_.Ok())
            stop();
        return;
    case Place::Table:
        place_ = Place::Sheet;
        return;
    case Place::Row:
        endRow();
        place_ = Place::Table;
        return;
    case Place::Cell:
        endCell();
        place_ = Place::Row;
        return;
    case Place::Data:
        if (--dataDepth_ == 0)
            place_ = Place::Cell;
        return;
    }
}

void SpreadsheetExportBuilder::startRow()
{
    place_ = Place::Row;
    ++rowNumber_;
    rowHasCell_ = false;
    rowTooLong_ = false;
    nextColumn_ = 0;
    rowFirst_ = quint32(out_.cells_.size());
}

void SpreadsheetExportBuilder::startCell(const Attributes& attributes)
{
    place_ = Place::Cell;
    rowHasCell_ = true;
    qint64 column = nextColumn_;
    qint64 mergeAcross = 0;
    if (attributes.count > 0) {
        if (const std::optional<std::string_view> index = attributeValue(attributes, "Index")) {
            const std::optional<qint64> wanted = wholeAttribute(index);
            // A position that does not move forward is left out, and so is its cell.
            column = wanted && *wanted >= 1 && *wanted - 1 >= nextColumn_ ? *wanted - 1 : -1;
        }
        if (const std::optional<qint64> across =
                wholeAttribute(attributeValue(attributes, "MergeAcross"))) {
            if (*across > 0 && *across < MaxExportColumns)
                mergeAcross = *across;
        }
    }
    const qint64 limit = headerRead_ ? columnCount_ : qint64(MaxExportColumns);
    cellColumn_ = column >= 0 && column < limit ? column : -1;
    if (column >= 0)
        nextColumn_ = std::min<qint64>(column + 1 + mergeAcross, qint64(1) << 40);
    cellStart_ = out_.text_.size();
    cellTooLong_ = false;
    headerCell_.clear();
}

void SpreadsheetExportBuilder::endCell()
{
    if (!headerRead_) {
        if (cellColumn_ >= 0) {
            while (headerTexts_.size() < cellColumn_)
                headerTexts_.append(QByteArray());
            headerTexts_.append(headerCell_);
        } else if (nextColumn_ > MaxExportColumns) {
            fail(QStringLiteral("в заголовке таблицы больше %1 столбцов").arg(MaxExportColumns));
        }
        return;
    }
    if (cellTooLong_) {
        rowTooLong_ = true;
        return;
    }
    if (cellColumn_ < 0 || out_.text_.size() == cellStart_)
        return; // empty cells are not stored
    out_.cells_.push_back({quint32(cellColumn_), quint32(out_.text_.size())});
}

void SpreadsheetExportBuilder::endRow()
{
    if (!headerRead_) {
        if (!rowHasCell_) {
            // An empty row before the header says nothing.
            --rowNumber_;
            return;
        }
        finishHeader();
        return;
    }
    if (sheetFailed_ || !rowHasCell_ || out_.cells_.size() == rowFirst_) {
        dropRow();
        return;
    }
    if (rowTooLong_) {
        dropRow();
        if (longCellRows_++ == 0)
            firstLongCellRow_ = rowNumber_;
        return;
    }
    // The pass number is what the row is known by; without one it cannot be kept.
    const auto& cells = out_.cells_;
    const quint32 passColumn = quint32(out_.metricColumn_[size_t(ExportMetric::Pass)]);
    std::optional<qint64> pass;
    for (size_t k = rowFirst_; k < cells.size(); ++k) {
        if (cells[k].column == passColumn) {
            pass = passNumberOf(out_.cellAt(quint32(k)));
            break;
        }
    }
    if (!pass) {
        dropRow();
        if (badPassRows_++ == 0)
            firstBadPassRow_ = rowNumber_;
        return;
    }
    // Every metric cell but Pass should read as a number; those that do not stay as written.
    for (size_t k = rowFirst_; k < cells.size(); ++k) {
        const qint32 metric = columnMetric_[cells[k].column];
        if (metric <= 0)
            continue;
        const QByteArrayView text = out_.cellAt(quint32(k));
        if (!isPlainNumber(text) && !numberOf(text) && !trimmedBytes(text).isEmpty()) {
            if (badNumbers_[size_t(metric)]++ == 0)
                firstBadNumberRow_[size_t(metric)] = rowNumber_;
        }
    }
    out_.rowFirstCell_.push_back(rowFirst_);
    out_.passNumbers_.push_back(*pass);
}

void SpreadsheetExportBuilder::finishHeader()
{
    headerRead_ = true;
    columnCount_ = int(headerTexts_.size());
    columnMetric_.assign(size_t(columnCount_), -1);
    for (int column = 0; column < columnCount_; ++column) {
        const QString text = QString::fromUtf8(headerTexts_[column]);
        out_.header_.append(text);
        if (text.trimmed().isEmpty())
            continue;
        const std::optional<ExportMetric> metric = ExportMetricOfHeader(text);
        if (metric && out_.metricColumn_[size_t(*metric)] < 0) {
            out_.metricColumn_[size_t(*metric)] = column;
            columnMetric_[size_t(column)] = qint32(*metric);
        } else {
            out_.inputNames_.append(text);
            out_.inputNamesUtf8_.append(headerTexts_[column]);
            out_.inputColumns_.push_back(quint32(column));
        }
    }
    if (out_.metricColumn_[size_t(ExportMetric::Pass)] < 0)
        sheetFails(QStringLiteral("в таблице нет столбца Pass (Проход)"));
    else if (out_.metricColumn_[size_t(ExportMetric::Profit)] < 0)
        sheetFails(QStringLiteral("в таблице нет столбца Profit (Прибыль)"));
}

void SpreadsheetExportBuilder::finishSheet()
{
    inSheet_ = false;
    if (!headerRead_)
        sheetFails(QStringLiteral("в таблице нет строки заголовка"));
    out_.rowFirstCell_.push_back(quint32(out_.cells_.size()));
}

void SpreadsheetExportBuilder::warnAboutRows()
{
    if (badPassRows_ > 0) {
        out_.warnings_.append(QStringLiteral("пропущено строк без номера прохода (в столбце Pass "
                                             "не целое число): %1, первая — строка %2 таблицы")
                                  .arg(badPassRows_)
                                  .arg(firstBadPassRow_));
    }
    if (longCellRows_ > 0) {
        out_.warnings_.append(QStringLiteral("пропущено строк с ячейкой длиннее %1 МБ: %2, "
                                             "первая — строка %3 таблицы")
                                  .arg(MaxCellBytes >> 20)
                                  .arg(longCellRows_)
                                  .arg(firstLongCellRow_));
    }
    for (int m = 1; m < ExportMetricCount; ++m) {
        if (badNumbers_[size_t(m)] == 0)
            continue;
        out_.warnings_.append(
            QStringLiteral("в столбце %1 не число в %2 строках, первая — строка %3 таблицы; "
                           "текст оставлен как есть")
                .arg(out_.header_[out_.metricColumn_[size_t(m)]])
                .arg(badNumbers_[size_t(m)])
                .arg(firstBadNumberRow_[size_t(m)]));
    }
}

SpreadsheetExport ReadSpreadsheetExport(QIODevice& device, qint64 sizeLimit)
{
    SpreadsheetExportBuilder builder;
    return builder.Read(device, sizeLimit);
}

SpreadsheetExport ReadSpreadsheetExport(QByteArrayView bytes)
{
    QByteArray raw = QByteArray::fromRawData(bytes.data(), bytes.size());
    QBuffer buffer(&raw);
    buffer.open(QIODevice::ReadOnly);
    return ReadSpreadsheetExport(buffer, MaxExportBytes);
}

SpreadsheetExport ReadSpreadsheetExportFile(const QString& path, qint64 sizeLimit)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        return SpreadsheetExportBuilder::Failed(
            QStringLiteral("это не обычный файл, а папка, канал или устройство"));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return SpreadsheetExportBuilder::Failed(
            QStringLiteral("файл не открывается: %1").arg(file.errorString()));
    }
    if (file.size() > sizeLimit) {
        return SpreadsheetExportBuilder::Failed(
            QStringLiteral("файл больше %1 МБ: такой таблицы программа не читает")
                .arg(sizeLimit >> 20));
    }
    return ReadSpreadsheetExport(file, sizeLimit);
}

} // namespace vantrel
