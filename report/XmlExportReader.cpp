#include "report/XmlExportReader.h"

#include "platform/LargeBuffer.h"
#include "report/ExportCellNumbers.h"
#include "report/SpreadsheetTableScanner.h"

#include <QScopeGuard>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <iconv.h>

#include <algorithm>
#include <future>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace vantrel {

// The reader: libxml2's SAX callbacks in one forward pass over the file, fed piece by piece.

namespace {

constexpr QStringView sheetName = u"Tester Optimizator Results";
constexpr qsizetype pieceBytes = qsizetype(1) << 16;
// Tables of this many bytes and more are scanned in parts at once, each half as long at least.
constexpr qsizetype TwoHalvesFrom = qsizetype(16) << 20;

constexpr std::string_view spreadsheetNs8 = "urn:schemas-microsoft-com:office:spreadsheet";

std::string_view view(const xmlChar* text)
{
    return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

struct XmlName {
    std::string_view uri;
    std::string_view local;
    std::string_view prefix;
};

bool isSpreadsheet(const XmlName& name, std::string_view local)
{
    return name.local == local && name.uri == spreadsheetNs8;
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

// libxml2 checks each attribute of a start tag against all before it: a tag of 320,000 attributes
// took it 48 s, and nothing can stop it inside one tag. An export's tags have a few attributes and
// a few hundred bytes; these bounds are far beyond that and cost the parser nothing.
constexpr int MaxTagAttributes = 256;
constexpr qsizetype MaxStartTagBytes = qsizetype(1) << 20;

// Checks the markup of the text that is handed to the parser, before it is handed: each start
// tag's attributes (namespace declarations among them) and length. Comments, CDATA sections,
// processing instructions and declarations are passed over as the parser reads them; whatever a
// start tag holds after a "<" is a fault the parser stops at, so the tag is measured to there.
class StartTagBound {
public:
    explicit StartTagBound(QByteArrayView text) : text_(text) {}

    // Checks the markup that begins in [from, to) and was not checked yet (a construct is read to
    // its end, even past `to`); the position of a start tag over a bound, if any.
    std::optional<qsizetype> Check(qsizetype from, qsizetype to)
    {
        // A range that begins after the checked part begins between two elements.
        qsizetype at = std::max(from, checked_);
        while (at < to) {
            const qsizetype open = text_.sliced(0, to).indexOf('<', at);
            if (open < 0) {
                at = to;
                break;
            }
            const QByteArrayView rest = text_.sliced(open);
            if (rest.startsWith("<!--"))
                at = after(open, "-->");
            else if (rest.startsWith("<![CDATA["))
                at = after(open, "]]>");
            else if (rest.startsWith("<?"))
                at = after(open, "?>");
            else if (rest.startsWith("</"))
                at = open + 2;
            else if (rest.startsWith("<!"))
                at = declarationEnd(open + 2);
            else if (!startTagEnd(open, at))
                return open;
        }
        checked_ = std::max(checked_, at);
        return std::nullopt;
    }

private:
    qsizetype after(qsizetype open, QByteArrayView end) const
    {
        const qsizetype found = text_.indexOf(end, open + 2);
        return found < 0 ? text_.size() : found + end.size();
    }

    // A declaration (the DOCTYPE and those of its internal subset) ends at a ">" outside its
    // quoted literals; a "<" outside them begins the next construct inside the DOCTYPE.
    qsizetype declarationEnd(qsizetype at) const
    {
        char quote = 0;
        for (; at < text_.size(); ++at) {
            const char c = text_[at];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                return at + 1;
            } else if (c == '<') {
                return at;
            }
        }
        return at;
    }

    // Measures the start tag at `open`; false when it is over a bound, else `end` follows it.
    bool startTagEnd(qsizetype open, qsizetype& end) const
    {
        const qsizetype limit = std::min(text_.size(), open + MaxStartTagBytes + 1);
        int attributes = 0;
        char quote = 0;
        for (qsizetype at = open + 1; at < limit; ++at) {
            const char c = text_[at];
            if (c == '<') {
                end = at;
                return true;
            }
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=') {
                if (++attributes > MaxTagAttributes)
                    return false;
            } else if (c == '>') {
                end = at + 1;
                return true;
            }
        }
        end = limit;
        return limit == text_.size();
    }

    QByteArrayView text_;
    qsizetype checked_ = 0;
};

// The file's text in UTF-8, which is all the parser is given: it reads it as UTF-8 whatever the
// declaration says, so that the start tags it reads are those StartTagBound measured.
struct Utf8Text {
    LargeBufferBytes converted; // empty when the file is UTF-8 already
    QByteArrayView bytes;
    QString error;
};

// The encoding as the XML rules find it: a byte-order mark, the first characters "<?" in UTF-16
// or UCS-4, else the declaration's encoding, else UTF-8. Empty for UTF-8.
QByteArray encodingOf(QByteArrayView bytes, qsizetype& skip)
{
    skip = 0;
    const auto starts = [&bytes](const char* head, qsizetype length) {
        return bytes.startsWith(QByteArrayView(head, length));
    };
    if (starts("\xEF\xBB\xBF", 3))
        return {};
    if (starts("\xFF\xFE\0\0", 4) || starts("\x3C\0\0\0", 4))
        return QByteArrayLiteral("UCS-4LE");
    if (starts("\0\0\xFE\xFF", 4) || starts("\0\0\0\x3C", 4))
        return QByteArrayLiteral("UCS-4BE");
    if (starts("\xFF\xFE", 2) || starts("\x3C\0\x3F\0", 4)) {
        skip = starts("\xFF\xFE", 2) ? 2 : 0;
        return QByteArrayLiteral("UTF-16LE");
    }
    if (starts("\xFE\xFF", 2) || starts("\0\x3C\0\x3F", 4)) {
        skip = starts("\xFE\xFF", 2) ? 2 : 0;
        return QByteArrayLiteral("UTF-16BE");
    }
    if (!bytes.startsWith("<?xml"))
        return {};
    const qsizetype end = bytes.indexOf("?>");
    const QByteArrayView declaration =
        bytes.first(end < 0 ? std::min<qsizetype>(bytes.size(), 200) : end);
    const qsizetype key = declaration.indexOf("encoding");
    if (key < 0)
        return {};
    qsizetype at = key + 8;
    while (at < declaration.size() &&
           (declaration[at] == ' ' || declaration[at] == '=' || declaration[at] == '\t' ||
            declaration[at] == '\r' || declaration[at] == '\n'))
        ++at;
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\''))
        return {};
    const qsizetype close = declaration.indexOf(declaration[at], at + 1);
    if (close < 0)
        return {};
    QByteArray name = declaration.sliced(at + 1, close - at - 1).toByteArray().toUpper();
    if (name == "UTF-8" || name == "UTF8")
        return {};
    return name;
}

Utf8Text toUtf8(QByteArrayView bytes)
{
    Utf8Text text;
    qsizetype skip = 0;
    const QByteArray encoding = encodingOf(bytes, skip);
    if (encoding.isEmpty()) {
        text.bytes = bytes;
    } else {
        const iconv_t converter = ::iconv_open("UTF-8", encoding.constData());
        if (converter == iconv_t(-1)) {
            text.error = QStringLiteral("кодировка файла «%1» не поддерживается")
                             .arg(QString::fromLatin1(encoding));
            return text;
        }
        const auto closing = qScopeGuard([converter] { ::iconv_close(converter); });
        // UTF-8 takes at most three bytes for two of UTF-16 and for one of a one-byte code.
        const std::size_t capacity = std::size_t(bytes.size() - skip) * 3 + 16;
        text.converted = AllocateLargeBuffer(capacity);
        char* in = const_cast<char*>(bytes.data()) + skip;
        std::size_t inLeft = std::size_t(bytes.size() - skip);
        char* out = text.converted.get();
        std::size_t outLeft = capacity;
        // A byte sequence the encoding does not have ends the text there, as a cut file; the
        // parser then says where.
        ::iconv(converter, &in, &inLeft, &out, &outLeft);
        text.bytes = QByteArrayView(text.converted.get(), qsizetype(capacity - outLeft));
    }
    // The parser must not take the text for another encoding by its first bytes.
    const QByteArrayView head = text.bytes.first(std::min<qsizetype>(text.bytes.size(), 4));
    if (head.contains('\0') || head.startsWith("\xFE\xFF") || head.startsWith("\xFF\xFE") ||
        head.startsWith("\x4C\x6F\xA7\x94")) {
        text.error = QStringLiteral("файл не является XML-таблицей оптимизации: это не XML "
                                    "(кодировка не распознана)");
    }
    return text;
}

} // namespace

// Owns one libxml2 push parser.
class PushParser {
public:
    PushParser(xmlSAXHandler& handler, void* user)
        : context_(xmlCreatePushParserCtxt(&handler, user, nullptr, 0, nullptr))
    {
        if (context_)
            xmlCtxtUseOptions(context_, XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOCDATA |
                                            XML_PARSE_IGNORE_ENC);
    }
    ~PushParser()
    {
        if (!context_)
            return;
        // An internal DTD leaves a document of its declarations behind, which is the caller's.
        if (context_->myDoc)
            xmlFreeDoc(context_->myDoc);
        xmlFreeParserCtxt(context_);
    }
    PushParser(const PushParser&) = delete;
    PushParser& operator=(const PushParser&) = delete;

    xmlParserCtxtPtr Get() const { return context_; }

private:
    xmlParserCtxtPtr context_;
};

// Reads the file in one of two ways that give the same result. The XML parser reads it all; or
// (the table scanner's way, for files in memory) the parser reads up to the first pass's row, the
// table scanner (SpreadsheetTableScanner.h) reads the rows up to the table's end, and a second
// parser, which reads the head again without acting on it, reads the rest. When the scanner is
// unsure, or the rest is no well-formed XML, the file is read again the first way.
class XmlExportReader final : private SpreadsheetRowSink {
public:
    // Reads UTF-8 text (see toUtf8); `stop`, when given, is asked between pieces of it.
    SpreadsheetExport Read(QByteArrayView bytes, SpreadsheetParsing parsing,
                           const ReadStopRequest* stop = nullptr);

    static SpreadsheetExport Failed(QString message)
    {
        SpreadsheetExport failed;
        failed.error_ = std::move(message);
        failed.metricColumn_.fill(-1);
        return failed;
    }

private:
    enum class Place {
        Outside,
        Properties,
        Property,
        Styles,
        Style,
        Sheet,
        Table,
        Row,
        Cell,
        Data
    };

    static XmlExportReader& of(void* self)
    {
        return *static_cast<XmlExportReader*>(self);
    }
    static void onStart(void* self, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri,
                        int namespaceCount, const xmlChar** namespaces, int attributeCount, int,
                        const xmlChar** attributes)
    {
        XmlExportReader& builder = of(self);
        if (builder.replaying_)
            return;
        if (builder.headMode_)
            builder.trackNamespaces(namespaceCount, namespaces);
        builder.start({view(uri), view(local), view(prefix)}, {attributes, attributeCount});
    }
    static void onEnd(void* self, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        XmlExportReader& builder = of(self);
        if (builder.replaying_)
            return;
        if (builder.headMode_)
            builder.leaveNamespaces();
        builder.end();
    }
    static void onText(void* self, const xmlChar* text, int length)
    {
        XmlExportReader& builder = of(self);
        if (!builder.replaying_)
            builder.characters(reinterpret_cast<const char*>(text), length);
    }
    // Errors are read from the parser when it stops; nothing is printed. One warning is a fault
    // here: where a DTD outside the file could declare an entity, libxml2 only warns of a
    // reference to one that is declared nowhere, and the reference would vanish from the text.
    static void onError(void* self, xmlErrorPtr error)
    {
        if (error && error->code == XML_WAR_UNDECLARED_ENTITY)
            of(self).undeclaredEntity(error);
    }
    void undeclaredEntity(xmlErrorPtr error);
    // An attribute declared in the DOCTYPE. The callback owns the list of its values.
    static void onAttributeDeclaration(void* self, const xmlChar* element, const xmlChar* name, int,
                                       int kind, const xmlChar* defaultValue,
                                       xmlEnumerationPtr values)
    {
        xmlFreeEnumeration(values);
        of(self).attributeDeclared(view(element), view(name), kind, defaultValue != nullptr);
    }
    void attributeDeclared(std::string_view element, std::string_view name, int kind,
                           bool hasDefault);

    // Feeds bytes to parser_ in pieces, and when `finish` says so, the end; stops early when the
    // builder stops the parser or the parser finds a fault (brokenInTable_ then says so).
    void feed(QByteArrayView bytes, bool finish);
    SpreadsheetExport finish(qsizetype total);
    // The table scanner's part of the reading; false when the file is to be read again by the
    // parser alone.
    bool scanTable(QByteArrayView bytes);
    // The rows up to the table's end, in parts on threads of their own when the table is large.
    std::optional<SpreadsheetTableScan> scanRows(QByteArrayView bytes,
                                                 const SpreadsheetTableScope& scope);
    // Takes the rows another builder read after this one's, as if this one had read them.
    void appendRowsOf(const XmlExportReader& later, qsizetype rowsBefore);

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
    void startCell(std::optional<std::string_view> index,
                   std::optional<std::string_view> mergeAcross,
                   std::optional<std::string_view> styleId);
    // The number of a style a cell names, given in order of first use (0 for none).
    quint16 styleNumber(std::optional<std::string_view> styleId);
    // The same for a value the table scanner read: it points into the file's bytes, and the
    // scanner gives a tag it knows again with the same view, so the view tells the style.
    quint16 scannedStyleNumber(std::optional<std::string_view> styleId)
    {
        if (!styleId)
            return 0;
        for (const auto& [known, number] : scannedStyles_)
            if (known.data() == styleId->data() && known.size() == styleId->size())
                return number;
        const quint16 number = styleNumber(styleId);
        scannedStyles_[nextScannedStyle_] = {*styleId, number};
        nextScannedStyle_ = (nextScannedStyle_ + 1) % scannedStyles_.size();
        return number;
    }
    // The decimals of every style named, from the Styles section read in the head.
    void resolveStyles();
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

    // The head's bookkeeping for the table scanner.
    void trackNamespaces(int count, const xmlChar** namespaces);
    void leaveNamespaces();
    // At the first pass's row: whether to hand the rows to the table scanner from here.
    bool pauseForScanner(const XmlName& row);

    // SpreadsheetRowSink: the table scanner's events.
    void StartRow() override { startRow(); }
    void StartCell(std::optional<std::string_view> index,
                   std::optional<std::string_view> mergeAcross,
                   std::optional<std::string_view> styleId) override
    {
        startCell(index, mergeAcross, std::nullopt);
        cellStyle_ = headerRead_ ? scannedStyleNumber(styleId) : 0;
    }
    void Characters(const char* text, int length) override
    {
        place_ = Place::Data;
        characters(text, length);
        place_ = Place::Cell;
    }
    void EndCell() override
    {
        endCell();
        place_ = Place::Row;
    }
    void EndRow() override
    {
        endRow();
        place_ = Place::Table;
    }

    xmlSAXHandler handler_{};
    xmlParserCtxtPtr parser_ = nullptr;
    const char* spreadsheetUri_ = nullptr;
    SpreadsheetExport out_;
    Place place_ = Place::Outside;
    bool rootSeen_ = false;
    bool done_ = false;
    // How the last feed ended when the parser found a fault.
    bool brokenInTable_ = false;
    bool premature_ = false;
    QString errorText_;
    // Skips an element with all it holds: its tags are counted off as they come.
    int skipDepth_ = 0;
    int propertyDepth_ = 0;
    QByteArray propertyName_;
    QByteArray propertyText_;

    // The table scanner's way: the parser pauses at the first pass's row (headMode_), then a
    // second parser reads the head again without acting on it (replaying_).
    bool headMode_ = false;
    bool replaying_ = false;
    bool paused_ = false;
    bool attributesDeclared_ = false; // in the DOCTYPE: the parser alone reads the file
    qsizetype rowsFrom_ = 0;          // where the first pass's row starts
    qsizetype headerRowEnd_ = -1;     // where the header row's end tag ends
    int elementDepth_ = 0;
    std::vector<std::pair<int, std::pair<std::string, std::string>>> namespaces_;
    std::string tableName_;
    std::string rowName_; // the rows' element name as written ("Row", "ss:Row")
    QByteArrayView fileBytes_;
    StartTagBound tagBound_{QByteArrayView()};
    const ReadStopRequest* stop_ = nullptr;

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

    // The Styles section: per ss:ID its ss:Parent and NumberFormat's ss:Format, if any.
    struct StyleEntry {
        std::string parent;
        std::optional<std::string> format;
    };
    std::unordered_map<std::string, StyleEntry> styles_;
    std::string styleBeingRead_;
    // The styles cells name, by number, and the last one looked up.
    std::vector<std::string> styleNames_{std::string()};
    std::unordered_map<std::string, quint16> styleNumbers_;
    std::string lastStyle_;
    quint16 lastStyleNumber_ = 0;
    std::array<std::pair<std::string_view, quint16>, 8> scannedStyles_{};
    std::size_t nextScannedStyle_ = 0;
    quint16 cellStyle_ = 0;
};

QString XmlExportReader::where() const
{
    return QStringLiteral("строка %1 файла").arg(xmlSAX2GetLineNumber(parser_));
}

void XmlExportReader::fail(QString message)
{
    if (out_.error_.isEmpty())
        out_.error_ = std::move(message);
    stop();
}

void XmlExportReader::undeclaredEntity(xmlErrorPtr error)
{
    const QString message =
        error->message ? QString::fromUtf8(error->message).trimmed() : QStringLiteral("сущность");
    fail(QStringLiteral("в файле ссылка на сущность, которая нигде в нём не объявлена (%1, %2): "
                        "её текст пропал бы")
             .arg(message, where()));
}

void XmlExportReader::attributeDeclared(std::string_view element, std::string_view name,
                                                 int kind, bool hasDefault)
{
    if (replaying_)
        return;
    // libxml2 adds a declared default to every such element: cells, rows and positions that
    // the file does not hold.
    if (hasDefault && kind != XML_ATTRIBUTE_IMPLIED && kind != XML_ATTRIBUTE_REQUIRED) {
        fail(QStringLiteral("в заголовке DOCTYPE файла атрибуту %1 элемента %2 дано значение по "
                            "умолчанию: таблица читалась бы не так, как она записана (%3)")
                 .arg(fromUtf8(name), fromUtf8(element), where()));
        return;
    }
    // A declared type changes how the parser reads the attribute's value; the table scanner
    // reads values as written, so the parser reads all.
    attributesDeclared_ = true;
}

void XmlExportReader::stop()
{
    if (!done_) {
        done_ = true;
        xmlStopParser(parser_);
    }
}

void XmlExportReader::sheetFails(QString message)
{
    if (sheetIsNamed_) {
        fail(std::move(message));
        return;
    }
    sheetFailed_ = true;
    if (sheetError_.isEmpty())
        sheetError_ = std::move(message);
}

void XmlExportReader::dropRow()
{
    out_.cells_.resize(rowFirst_);
    out_.text_.resize(rowFirst_ == 0 ? 0 : out_.cells_.back().end);
}

SpreadsheetExport XmlExportReader::Read(QByteArrayView bytes, SpreadsheetParsing parsing,
                                                 const ReadStopRequest* stop)
{
    stop_ = stop;
    tagBound_ = StartTagBound(bytes);
    out_.metricColumn_.fill(-1);
    xmlInitParser();
    handler_.initialized = XML_SAX2_MAGIC;
    handler_.startElementNs = &onStart;
    handler_.endElementNs = &onEnd;
    handler_.characters = &onText;
    handler_.cdataBlock = &onText;
    handler_.serror = &onError;
    handler_.attributeDecl = &onAttributeDeclaration;
    // Entities are never expanded: without a getEntity handler the parser looks an entity up
    // only when its user data is the parser itself, which it is not here, so every reference
    // but the five predefined ones is an error (or a warning that onError makes one). The
    // large-document option then only lifts the bound on one text, whose pieces arrive one by
    // one.
    const PushParser head(handler_, this);
    if (!head.Get())
        return Failed(QStringLiteral("не хватает памяти для чтения файла"));
    parser_ = head.Get();
    fileBytes_ = bytes;
    // The texts are a part of the file, and a cell takes 20 bytes of it at the least.
    out_.text_.reserve(std::size_t(bytes.size() / 4));
    out_.cells_.reserve(std::size_t(bytes.size() / 32));
    headMode_ = parsing == SpreadsheetParsing::TableScanner;
    feed(bytes, true);
    headMode_ = false;
    if (paused_) {
        if (!scanTable(bytes))
            return XmlExportReader().Read(bytes, SpreadsheetParsing::XmlParserOnly, stop);
        out_.tableScanned_ = true;
    }
    return finish(bytes.size());
}

bool XmlExportReader::scanTable(QByteArrayView bytes)
{
    SpreadsheetTableScope scope;
    for (auto& [depth, declaration] : namespaces_)
        scope.namespaces.push_back(std::move(declaration));
    scope.tableName = tableName_;
    const std::optional<SpreadsheetTableScan> scanned = scanRows(bytes, scope);
    if (!scanned)
        return false;
    const SpreadsheetTableScan& scan = *scanned;

    const PushParser tail(handler_, this);
    if (!tail.Get())
        return false;
    parser_ = tail.Get();
    done_ = false;
    replaying_ = true;
    feed(bytes.first(rowsFrom_), false);
    replaying_ = false;
    if (brokenInTable_ || done_)
        return false;
    feed(bytes.sliced(scan.tableEnd), true);
    // A fault after the table is told with its line in the file, which only the parser alone
    // knows.
    return !brokenInTable_;
}

std::optional<SpreadsheetTableScan>
XmlExportReader::scanRows(QByteArrayView bytes, const SpreadsheetTableScope& scope)
{
    // A large table is read in parts at once, each cut at a row's start tag near its place. Each
    // part but the last must arrive at its cut between two rows, or the cut was no row's start
    // and the parts count for nothing.
    const qsizetype table = bytes.size() - rowsFrom_;
    const qsizetype parts =
        table < TwoHalvesFrom
            ? 1
            : std::clamp<qsizetype>(table / (TwoHalvesFrom / 2), 1,
                                    std::min<qsizetype>(std::thread::hardware_concurrency(), 8));
    const std::string tag = "<" + rowName_;
    std::vector<qsizetype> cuts; // where parts 1, 2, ... begin
    for (qsizetype part = 1; part < parts; ++part) {
        const qsizetype from = std::max(rowsFrom_ + table * part / parts,
                                        cuts.empty() ? qsizetype(0) : cuts.back() + 1);
        if (const qsizetype cut = RowStartFrom(bytes, from, tag); cut >= 0)
            cuts.push_back(cut);
    }
    if (cuts.empty()) {
        const SpreadsheetTableScan scan = ScanSpreadsheetTable(bytes, rowsFrom_, scope, *this);
        return scan.reachedTableEnd ? std::optional(scan) : std::nullopt;
    }

    // Each later part's builder starts as the head left it.
    std::vector<std::unique_ptr<XmlExportReader>> later;
    std::vector<std::future<SpreadsheetTableScan>> scans;
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        later.push_back(std::make_unique<XmlExportReader>(*this));
        XmlExportReader& builder = *later.back();
        builder.out_.text_.reserve(out_.text_.capacity() / std::size_t(parts));
        builder.out_.cells_.reserve(out_.cells_.capacity() / std::size_t(parts));
        const qsizetype stop = k + 1 < cuts.size() ? cuts[k + 1] : -1;
        scans.push_back(
            std::async(std::launch::async, [bytes, &scope, from = cuts[k], stop, sink = &builder] {
                return ScanSpreadsheetTable(bytes, from, scope, *sink, stop);
            }));
    }
    const qsizetype rowsBefore = rowNumber_;
    const SpreadsheetTableScan first =
        ScanSpreadsheetTable(bytes, rowsFrom_, scope, *this, cuts[0]);
    std::vector<SpreadsheetTableScan> scanned;
    for (auto& scan : scans)
        scanned.push_back(scan.get());
    if (first.reachedTableEnd)
        return first; // the table ended before the first cut: the first part is all of it
    if (!first.reachedStop)
        return std::nullopt;
    for (std::size_t k = 0; k < scanned.size(); ++k) {
        appendRowsOf(*later[k], rowsBefore);
        if (scanned[k].reachedTableEnd)
            return scanned[k]; // the parts after began beyond the table
        if (!scanned[k].reachedStop)
            return std::nullopt;
    }
    return std::nullopt;
}

void XmlExportReader::appendRowsOf(const XmlExportReader& later,
                                            qsizetype rowsBefore)
{
    const SpreadsheetExport& from = later.out_;
    const auto textBase = quint32(out_.text_.size());
    const auto cellBase = quint32(out_.cells_.size());
    out_.text_.append(from.text_);
    // The later half numbered the styles it met on its own.
    std::vector<quint16> style(later.styleNames_.size(), 0);
    for (std::size_t k = 1; k < later.styleNames_.size(); ++k)
        style[k] = styleNumber(later.styleNames_[k]);
    for (const SpreadsheetExport::StoredCell& cell : from.cells_)
        out_.cells_.push_back({cell.column, style[cell.style], cell.end + textBase});
    for (const quint32 first : from.rowFirstCell_)
        out_.rowFirstCell_.push_back(first + cellBase);
    out_.passNumbers_.insert(out_.passNumbers_.end(), from.passNumbers_.begin(),
                             from.passNumbers_.end());

    // Rows count on from this half's last.
    const qsizetype shift = rowNumber_ - rowsBefore;
    const auto merge = [shift](qsizetype& count, qsizetype& firstRow, qsizetype laterCount,
                               qsizetype laterFirstRow) {
        if (laterCount == 0)
            return;
        if (count == 0)
            firstRow = laterFirstRow + shift;
        count += laterCount;
    };
    merge(badPassRows_, firstBadPassRow_, later.badPassRows_, later.firstBadPassRow_);
    merge(longCellRows_, firstLongCellRow_, later.longCellRows_, later.firstLongCellRow_);
    for (std::size_t m = 0; m < badNumbers_.size(); ++m)
        merge(badNumbers_[m], firstBadNumberRow_[m], later.badNumbers_[m],
              later.firstBadNumberRow_[m]);
    rowNumber_ = later.rowNumber_ + shift;
    place_ = later.place_;
}

void XmlExportReader::feed(QByteArrayView bytes, bool finish)
{
    const qsizetype base = bytes.data() - fileBytes_.data();
    for (qsizetype at = 0; !done_;) {
        const qsizetype length = std::min(pieceBytes, bytes.size() - at);
        const bool last = length == 0;
        if (last && !finish)
            return;
        if (stop_ && *stop_ && (*stop_)()) {
            fail(QStringLiteral("чтение прервано"));
            return;
        }
        if (const std::optional<qsizetype> tag = tagBound_.Check(base + at, base + at + length)) {
            const qsizetype line = std::count(fileBytes_.begin(), fileBytes_.begin() + *tag, '\n');
            fail(
                QStringLiteral("в строке %1 файла тег с более чем %2 атрибутами или длиннее %3 МБ: "
                               "такой таблицы программа не читает")
                    .arg(line + 1)
                    .arg(MaxTagAttributes)
                    .arg(MaxStartTagBytes >> 20));
            return;
        }
        const int status = xmlParseChunk(parser_, bytes.data() + at, int(length), last ? 1 : 0);
        at += length;
        if (done_)
            return; // stopped on purpose
        if (status != 0 || !parser_->wellFormed) {
            premature_ = last;
            const xmlErrorPtr error = xmlCtxtGetLastError(parser_);
            errorText_ = error && error->message ? QString::fromUtf8(error->message).trimmed()
                                                 : QStringLiteral("ошибка разбора");
            brokenInTable_ = true;
            return;
        }
        if (last)
            return;
    }
}

SpreadsheetExport XmlExportReader::finish(qsizetype total)
{
    if (brokenInTable_) {
        if (!rootSeen_) {
            fail(total == 0 ? QStringLiteral("файл пуст")
                            : QStringLiteral("файл не является XML-таблицей оптимизации: это не "
                                             "XML (%1, %2)")
                                  .arg(errorText_, where()));
        } else if (!headerRead_) {
            fail(premature_ ? QStringLiteral("файл обрывается раньше строки заголовка таблицы")
                            : QStringLiteral("ошибка XML раньше строки заголовка таблицы (%1, %2)")
                                  .arg(errorText_, where()));
        } else {
            // The rows read so far stay; the row under way goes.
            if (place_ >= Place::Row && inSheet_)
                dropRow();
            if (inSheet_)
                finishSheet();
            out_.truncated_ = true;
            out_.warnings_.append(
                premature_ ? QStringLiteral("файл обрывается: прочитаны только первые %1 проходов")
                                 .arg(out_.PassCount())
                           : QStringLiteral("ошибка XML в файле (%1, %2): прочитаны только первые "
                                            "%3 проходов")
                                 .arg(errorText_, where())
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
    resolveStyles();

    out_.passIndex_.reserve(out_.passNumbers_.size());
    for (size_t k = 0; k < out_.passNumbers_.size(); ++k)
        out_.passIndex_.emplace_back(out_.passNumbers_[k], quint32(k));
    std::sort(out_.passIndex_.begin(), out_.passIndex_.end());
    // The room reserved for the texts and cells goes back only where most of it stayed unused:
    // giving it back copies what was written.
    const auto fit = [](auto& storage) {
        if (storage.capacity() > 2 * storage.size() + 65536)
            storage.shrink_to_fit();
    };
    fit(out_.text_);
    fit(out_.cells_);
    out_.rowFirstCell_.shrink_to_fit();
    out_.passNumbers_.shrink_to_fit();
    return std::move(out_);
}

void XmlExportReader::trackNamespaces(int count, const xmlChar** namespaces)
{
    ++elementDepth_;
    for (int k = 0; k < count; ++k) {
        namespaces_.push_back(
            {elementDepth_,
             {std::string(view(namespaces[2 * k])), std::string(view(namespaces[2 * k + 1]))}});
    }
}

void XmlExportReader::leaveNamespaces()
{
    while (!namespaces_.empty() && namespaces_.back().first == elementDepth_)
        namespaces_.pop_back();
    --elementDepth_;
}

bool XmlExportReader::pauseForScanner(const XmlName& row)
{
    // Asked once: at the first pass's row, or never.
    headMode_ = false;
    // Only the named sheet is read to its end, and only UTF-8 is what the scanner reads.
    if (!sheetIsNamed_ || sheetFailed_ || attributesDeclared_ || !out_.Ok() || headerRowEnd_ < 0 ||
        !parser_->input || !parser_->input->buf || parser_->input->buf->encoder)
        return false;
    // The parser has just read the row's name and attributes and stands at its ">" (or "/>"):
    // the tag starts at the first "<" after the header row's end, and nothing but text is
    // between the two.
    const qint64 close = xmlByteConsumed(parser_);
    const QByteArrayView bytes = fileBytes_;
    if (close <= headerRowEnd_ || close >= bytes.size() ||
        (bytes[close] != '>' && bytes[close] != '/'))
        return false;
    const qsizetype tagStart = bytes.indexOf('<', headerRowEnd_);
    if (tagStart < 0 || tagStart >= close ||
        bytes.sliced(tagStart + 1, close - tagStart - 1).contains('<'))
        return false;
    std::string qname;
    if (!row.prefix.empty())
        qname.append(row.prefix).append(1, ':');
    qname.append(row.local);
    const QByteArrayView tag = bytes.sliced(tagStart + 1, close - tagStart);
    if (!tag.startsWith(QByteArrayView(qname.data(), qsizetype(qname.size()))))
        return false;
    const char next = tag[qsizetype(qname.size())];
    if (next != '>' && next != '/' && next != ' ' && next != '\t' && next != '\r' && next != '\n')
        return false;
    rowsFrom_ = tagStart;
    rowName_ = qname;
    paused_ = true;
    done_ = true;
    xmlStopParser(parser_);
    return true;
}

void XmlExportReader::start(const XmlName& name, const Attributes& attributes)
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
        } else if (inSpreadsheet(name, "Styles")) {
            place_ = Place::Styles;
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
    case Place::Styles:
        if (inSpreadsheet(name, "Style")) {
            const std::optional<std::string_view> id = attributeValue(attributes, "ID");
            // A style given twice keeps its first form.
            styleBeingRead_ = id ? std::string(*id) : std::string();
            if (id && !styles_.count(styleBeingRead_)) {
                const std::optional<std::string_view> parent = attributeValue(attributes, "Parent");
                styles_[styleBeingRead_].parent = parent ? std::string(*parent) : std::string();
            } else {
                styleBeingRead_.clear();
            }
            place_ = Place::Style;
        } else {
            skipDepth_ = 1;
        }
        return;
    case Place::Style:
        if (inSpreadsheet(name, "NumberFormat") && !styleBeingRead_.empty()) {
            const std::optional<std::string_view> format = attributeValue(attributes, "Format");
            StyleEntry& style = styles_[styleBeingRead_];
            if (!style.format)
                style.format = format ? std::string(*format) : std::string();
        }
        skipDepth_ = 1;
        return;
    case Place::Sheet:
        if (inSpreadsheet(name, "Table") && !tableSeen_) {
            tableSeen_ = true;
            place_ = Place::Table;
            tableName_ = name.prefix.empty()
                             ? std::string(name.local)
                             : std::string(name.prefix).append(1, ':').append(name.local);
        } else {
            skipDepth_ = 1;
        }
        return;
    case Place::Table:
        if (inSpreadsheet(name, "Row")) {
            if (headMode_ && headerRead_ && pauseForScanner(name))
                return;
            startRow();
        } else
            skipDepth_ = 1;
        return;
    case Place::Row:
        if (inSpreadsheet(name, "Cell")) {
            if (attributes.count == 0)
                startCell(std::nullopt, std::nullopt, std::nullopt);
            else
                startCell(attributeValue(attributes, "Index"),
                          attributeValue(attributes, "MergeAcross"),
                          attributeValue(attributes, "StyleID"));
        } else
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

void XmlExportReader::characters(const char* text, int length)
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
            out_.text_.append(text, std::size_t(length));
            if (qsizetype(out_.text_.size()) - cellStart_ > MaxCellBytes) {
                cellTooLong_ = true;
                out_.text_.resize(std::size_t(cellStart_));
            }
        }
    } else if (place_ == Place::Property && propertyDepth_ == 1) {
        propertyText_.append(text, length);
        if (propertyText_.size() > MaxCellBytes)
            propertyText_.truncate(MaxCellBytes);
    }
}

void XmlExportReader::end()
{
    if (skipDepth_ > 0) {
        --skipDepth_;
        return;
    }
    switch (place_) {
    case Place::Outside:
        return; // the end of Workbook
    case Place::Properties:
    case Place::Styles:
        place_ = Place::Outside;
        return;
    case Place::Style:
        place_ = Place::Styles;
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
        if (headMode_ && !headerRead_) {
            endRow();
            if (headerRead_)
                headerRowEnd_ = qsizetype(xmlByteConsumed(parser_));
        } else {
            endRow();
        }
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

void XmlExportReader::startRow()
{
    place_ = Place::Row;
    ++rowNumber_;
    rowHasCell_ = false;
    rowTooLong_ = false;
    nextColumn_ = 0;
    rowFirst_ = quint32(out_.cells_.size());
}

quint16 XmlExportReader::styleNumber(std::optional<std::string_view> styleId)
{
    if (!styleId)
        return 0;
    // The parser gives a value with its blanks made spaces (a CR LF as one); the table scanner
    // gives it as written.
    std::string_view id = *styleId;
    std::string normal;
    if (id.find_first_of("\t\r\n") != std::string_view::npos) {
        for (std::size_t k = 0; k < id.size(); ++k) {
            if (id[k] == '\r' && k + 1 < id.size() && id[k + 1] == '\n')
                continue;
            normal.push_back(id[k] == '\t' || id[k] == '\r' || id[k] == '\n' ? ' ' : id[k]);
        }
        id = normal;
    }
    // Rows name a few styles over and over.
    if (lastStyleNumber_ != 0 && id == lastStyle_)
        return lastStyleNumber_;
    auto found = styleNumbers_.find(std::string(id));
    if (found == styleNumbers_.end()) {
        // Past the bound of the numbers, further styles show their numbers as written.
        if (styleNames_.size() > 0xFFFF)
            return 0;
        found = styleNumbers_.emplace(std::string(id), quint16(styleNames_.size())).first;
        styleNames_.emplace_back(id);
    }
    lastStyle_.assign(id);
    lastStyleNumber_ = found->second;
    return found->second;
}

void XmlExportReader::resolveStyles()
{
    const auto decimalsOf = [this](const std::string& name) {
        // Through the parents to the first style with a format; a chain that goes on and on
        // (a loop) has none.
        const std::string* at = &name;
        for (int depth = 0; depth < 32; ++depth) {
            const auto found = styles_.find(*at);
            if (found == styles_.end())
                return -1;
            if (found->second.format)
                return ExportCell::DecimalsOfFormat(*found->second.format);
            at = &found->second.parent;
        }
        return -1;
    };
    out_.styleDecimals_.resize(styleNames_.size());
    out_.styleDecimals_[0] = qint8(decimalsOf("Default"));
    for (std::size_t k = 1; k < styleNames_.size(); ++k)
        out_.styleDecimals_[k] = qint8(decimalsOf(styleNames_[k]));
}

void XmlExportReader::startCell(std::optional<std::string_view> index,
                                         std::optional<std::string_view> mergeAcrossText,
                                         std::optional<std::string_view> styleId)
{
    place_ = Place::Cell;
    cellStyle_ = headerRead_ ? styleNumber(styleId) : 0;
    rowHasCell_ = true;
    qint64 column = nextColumn_;
    qint64 mergeAcross = 0;
    if (index) {
        const std::optional<qint64> wanted = wholeAttribute(index);
        // A position that does not move forward is left out, and so is its cell.
        column = wanted && *wanted >= 1 && *wanted - 1 >= nextColumn_ ? *wanted - 1 : -1;
    }
    if (const std::optional<qint64> across = wholeAttribute(mergeAcrossText)) {
        if (*across > 0 && *across < MaxExportColumns)
            mergeAcross = *across;
    }
    const qint64 limit = headerRead_ ? columnCount_ : qint64(MaxExportColumns);
    cellColumn_ = column >= 0 && column < limit ? column : -1;
    if (column >= 0)
        nextColumn_ = std::min<qint64>(column + 1 + mergeAcross, qint64(1) << 40);
    cellStart_ = qsizetype(out_.text_.size());
    cellTooLong_ = false;
    headerCell_.clear();
}

void XmlExportReader::endCell()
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
    if (cellColumn_ < 0 || qsizetype(out_.text_.size()) == cellStart_)
        return; // empty cells are not stored
    out_.cells_.push_back({quint16(cellColumn_), cellStyle_, quint32(out_.text_.size())});
}

void XmlExportReader::endRow()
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
            pass = ExportCell::PassNumberOf(out_.cellAt(quint32(k)));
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
        if (!ExportCell::IsPlainNumber(text) && !ExportCell::NumberOf(text) &&
            !ExportCell::TrimmedBytes(text).isEmpty()) {
            if (badNumbers_[size_t(metric)]++ == 0)
                firstBadNumberRow_[size_t(metric)] = rowNumber_;
        }
    }
    out_.rowFirstCell_.push_back(rowFirst_);
    out_.passNumbers_.push_back(*pass);
}

void XmlExportReader::finishHeader()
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

void XmlExportReader::finishSheet()
{
    inSheet_ = false;
    if (!headerRead_)
        sheetFails(QStringLiteral("в таблице нет строки заголовка"));
    out_.rowFirstCell_.push_back(quint32(out_.cells_.size()));
}

void XmlExportReader::warnAboutRows()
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

SpreadsheetExport ReadSpreadsheetText(QByteArrayView bytes, SpreadsheetParsing parsing,
                                      const ReadStopRequest* stop)
{
    const Utf8Text text = toUtf8(bytes);
    if (!text.error.isEmpty())
        return XmlExportReader::Failed(text.error);
    return XmlExportReader().Read(text.bytes, parsing, stop);
}

SpreadsheetExport FailedSpreadsheetExport(QString message)
{
    return XmlExportReader::Failed(std::move(message));
}

} // namespace vantrel
