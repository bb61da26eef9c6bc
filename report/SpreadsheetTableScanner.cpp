#include "report/SpreadsheetTableScanner.h"

#include <array>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vantrel {

namespace {

constexpr std::string_view spreadsheetNamespace = "urn:schemas-microsoft-com:office:spreadsheet";
constexpr std::string_view xmlNamespace = "http://www.w3.org/XML/1998/namespace";

// What a byte of character data asks of the text loop.
enum ByteClass : unsigned char { Plain, Less, Ampersand, CarriageReturn, Bracket, High, Forbidden };

constexpr std::array<unsigned char, 256> byteClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        if (c >= 0x80)
            classes[std::size_t(c)] = High;
        else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            classes[std::size_t(c)] = Forbidden; // no XML character
    }
    classes['<'] = Less;
    classes['&'] = Ampersand;
    classes['\r'] = CarriageReturn;
    classes[']'] = Bracket;
    return classes;
}();

unsigned char classOf(char c)
{
    return byteClasses[static_cast<unsigned char>(c)];
}

bool isBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

bool isXmlCharacter(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The length of the UTF-8 sequence at `at` when it is well-formed and an XML character, else 0.
int utf8CharacterLength(const char* at, const char* end)
{
    const auto byte = [at](int k) { return static_cast<unsigned char>(at[k]); };
    const auto follows = [&](int k, unsigned char low, unsigned char high) {
        return byte(k) >= low && byte(k) <= high;
    };
    const unsigned char lead = byte(0);
    const std::ptrdiff_t left = end - at;
    if (lead < 0xC2)
        return 0;
    if (lead < 0xE0)
        return left >= 2 && follows(1, 0x80, 0xBF) ? 2 : 0;
    if (lead < 0xF0) {
        if (left < 3)
            return 0;
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
        if (!follows(1, low, high) || !follows(2, 0x80, 0xBF))
            return 0;
        if (lead == 0xEF && byte(1) == 0xBF && byte(2) >= 0xBE)
            return 0; // U+FFFE and U+FFFF
        return 3;
    }
    if (lead < 0xF5) {
        if (left < 4)
            return 0;
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return follows(1, low, high) && follows(2, 0x80, 0xBF) && follows(3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

// Moves past the UTF-8 sequence at `at`; false when it is malformed or no XML character.
bool skipUtf8Character(const char*& at, const char* end)
{
    const int length = utf8CharacterLength(at, end);
    at += length;
    return length != 0;
}

int encodeUtf8(char32_t c, char* out)
{
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (c >> 18));
    out[1] = char(0x80 | ((c >> 12) & 0x3F));
    out[2] = char(0x80 | ((c >> 6) & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

bool isNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isNameCharacter(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// A qualified name of ASCII name characters: "local" or "prefix:local".
bool splitName(std::string_view qname, std::string_view& prefix, std::string_view& local)
{
    const std::size_t colon = qname.find(':');
    prefix = colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
    local = colon == std::string_view::npos ? qname : qname.substr(colon + 1);
    const auto valid = [](std::string_view name) {
        if (name.empty() || !isNameStart(name.front()))
            return false;
        for (const char c : name)
            if (!isNameCharacter(c))
                return false;
        return true;
    };
    return valid(local) && (colon == std::string_view::npos || valid(prefix));
}

// Names here are a few bytes long: compared inline rather than through a call to memcmp.
bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k] != b[k])
            return false;
    return true;
}

// Whether the n bytes at a and at b are the same, where 16 bytes can be read from both whatever n
// is below 16, and n bytes at most 32: a tag of a row is compared in two loads, not through a call.
bool sameShortBytes(const char* a, const char* b, std::size_t n)
{
#ifdef __SSE2__
    const auto load = [](const char* at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    };
    const auto equalMask = [&](const char* x, const char* y) {
        return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(load(x), load(y))));
    };
    if (n <= 16)
        return ((~equalMask(a, b)) & ((1u << n) - 1)) == 0;
    // Two loads that overlap, the second ending where the bytes end.
    return equalMask(a, b) == 0xFFFF && equalMask(a + n - 16, b + n - 16) == 0xFFFF;
#else
    return std::memcmp(a, b, n) == 0;
#endif
}

class TableScanner {
public:
    TableScanner(QByteArrayView bytes, const SpreadsheetTableScope& scope, SpreadsheetRowSink& sink)
        : begin_(bytes.data()), end_(bytes.data() + bytes.size()), scope_(scope), sink_(sink)
    {
    }

    SpreadsheetTableScan Run(qsizetype from, qsizetype stopAt)
    {
        at_ = begin_ + from;
        const char* const stop = stopAt < 0 ? nullptr : begin_ + stopAt;
        for (;;) {
            if (!text(false))
                return {};
            if (stop && at_ >= stop) {
                if (at_ != stop)
                    return {};
                SpreadsheetTableScan stopped;
                stopped.reachedStop = true;
                return stopped;
            }
            if (at_[1] == '/') {
                const char* tableEnd = at_;
                if (!endTag(scope_.tableName))
                    return {};
                SpreadsheetTableScan ended;
                ended.reachedTableEnd = true;
                ended.tableEnd = tableEnd - begin_;
                return ended;
            }
            Tag row;
            if (!startTag(row, Element::Row))
                return {};
            sink_.StartRow();
            if (!row.empty && !content(row.name, Element::Cell))
                return {};
            sink_.EndRow();
        }
    }

private:
    enum class Element { Row, Cell, Data };
    enum class AttributeKind { Index, MergeAcross, StyleId, Other };

    struct Tag {
        Element element = Element::Row;
        std::string_view name;
        bool empty = false;
        std::optional<std::string_view> index;
        std::optional<std::string_view> mergeAcross;
        std::optional<std::string_view> styleId;
    };

    // The content of a row (cells) or a cell (data), up to and with the element's end tag.
    bool content(std::string_view name, Element inner)
    {
        for (;;) {
            if (!text(false))
                return false;
            if (at_[1] == '/')
                return endTag(name);
            Tag tag;
            if (!startTag(tag, inner))
                return false;
            if (inner == Element::Cell) {
                sink_.StartCell(tag.index, tag.mergeAcross, tag.styleId);
                if (!tag.empty && !content(tag.name, Element::Data))
                    return false;
                sink_.EndCell();
            } else if (!tag.empty) {
                // A Data element holds text only here; rich text goes to the parser.
                if (!text(true) || at_[1] != '/' || !endTag(tag.name))
                    return false;
            }
        }
    }

    // Character data up to the next "<", checked and, when delivered, decoded. False when the
    // bytes end first, when something is not allowed, or when the "<" is the last byte.
    bool text(bool deliver)
    {
        const char* run = at_;
        const auto flush = [&](const char* to) {
            if (deliver && to > run)
                sink_.Characters(run, int(to - run));
        };
        for (;;) {
            const char* at = skipPlain(at_, end_);
            const char* const end = end_;
            at_ = at;
            if (at == end)
                return false;
            if (*at == '<') { // nearly always: tested before the switch's jump
                flush(at);
                return end - at >= 2;
            }
            switch (classOf(*at_)) {
            case High:
                if (!skipUtf8Character(at_, end_))
                    return false;
                break;
            case Bracket:
                if (end_ - at_ >= 3 && at_[1] == ']' && at_[2] == '>')
                    return false; // "]]>" is not allowed in text
                ++at_;
                break;
            case CarriageReturn:
                flush(at_);
                if (deliver)
                    sink_.Characters("\n", 1);
                ++at_;
                if (at_ < end_ && *at_ == '\n')
                    ++at_;
                run = at_;
                break;
            case Ampersand: {
                flush(at_);
                char decoded[4];
                const int length = reference(decoded);
                if (length == 0)
                    return false;
                if (deliver)
                    sink_.Characters(decoded, length);
                run = at_;
                break;
            }
            default:
                return false;
            }
        }
    }

    // The first byte at or after `at` that is no Plain byte, or `end`. Runs are short (a
    // number, the blanks between two tags): 16 bytes are classed at once where they fit.
    static const char* skipPlain(const char* at, const char* end)
    {
#ifdef __SSE2__
        const __m128i space = _mm_set1_epi8(0x20);
        const __m128i tab = _mm_set1_epi8('\t');
        const __m128i newline = _mm_set1_epi8('\n');
        const __m128i less = _mm_set1_epi8('<');
        const __m128i ampersand = _mm_set1_epi8('&');
        const __m128i bracket = _mm_set1_epi8(']');
        for (; end - at >= 16; at += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            // Signed: the bytes from 0x80 on count as below a space too, and are High.
            const __m128i control = _mm_andnot_si128(
                _mm_or_si128(_mm_cmpeq_epi8(block, tab), _mm_cmpeq_epi8(block, newline)),
                _mm_cmplt_epi8(block, space));
            const __m128i marks = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(block, less), _mm_cmpeq_epi8(block, ampersand)),
                _mm_cmpeq_epi8(block, bracket));
            const unsigned stops =
                unsigned(_mm_movemask_epi8(_mm_or_si128(control, marks)));
            if (stops != 0)
                return at + __builtin_ctz(stops);
        }
#endif
        while (at < end && classOf(*at) == Plain)
            ++at;
        return at;
    }

    // The reference at "&": one of the five entities or a character reference, decoded into
    // `out`; 0 when it is anything else.
    int reference(char* out)
    {
        const char* semicolon = static_cast<const char*>(
            std::memchr(at_, ';', std::size_t(std::min<std::ptrdiff_t>(end_ - at_, 12))));
        if (!semicolon)
            return 0;
        const std::string_view name(at_ + 1, std::size_t(semicolon - at_ - 1));
        at_ = semicolon + 1;
        static constexpr std::pair<std::string_view, char> entities[] = {
            {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        for (const auto& [entity, character] : entities) {
            if (name == entity) {
                out[0] = character;
                return 1;
            }
        }
        if (name.size() < 2 || name[0] != '#')
            return 0;
        const bool hex = name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty() || digits.size() > 8)
            return 0;
        char32_t value = 0;
        for (const char c : digits) {
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return 0;
            value = value * (hex ? 16 : 10) + char32_t(digit);
        }
        if (!isXmlCharacter(value))
            return 0;
        return encodeUtf8(value, out);
    }

    void skipBlanks()
    {
        while (at_ < end_ && isBlank(*at_))
            ++at_;
    }

    // A start tag at "<": one of the table's elements, its attributes checked; the position then
    // follows the tag.
    // A start tag at "<" of the element expected there. Rows of an export repeat a few tags byte
    // for byte, and a tag's reading depends on its bytes alone: one already read is known again
    // by comparing bytes, and only a new one is read.
    bool startTag(Tag& tag, Element expected)
    {
        TagCache& cache = tagCaches_[std::size_t(expected)];
        const std::size_t left = std::size_t(end_ - at_);
        // A known tag lies before at_ in the same bytes: 16 bytes can be read from it wherever
        // they can be read here.
        const bool roomForLoads = left >= 16;
        for (std::size_t k = 0; k < cache.count; ++k) {
            const KnownTag& known = cache.tags[k];
            if (known.length > left)
                continue;
            const bool same = roomForLoads && known.length <= 32
                                  ? sameShortBytes(at_, known.bytes, known.length)
                                  : std::memcmp(at_, known.bytes, known.length) == 0;
            if (same) {
                tag = known.tag;
                at_ += known.length;
                if (k > 0)
                    std::swap(cache.tags[k], cache.tags[k - 1]); // the frequent ones first
                return true;
            }
        }
        const char* const start = at_;
        if (!readStartTag(tag) || tag.element != expected)
            return false;
        const KnownTag known{start, std::size_t(at_ - start), tag};
        if (cache.count < cache.tags.size())
            cache.tags[cache.count++] = known;
        else
            cache.tags.back() = known;
        return true;
    }

    bool readStartTag(Tag& tag)
    {
        // Locals, not members, in the loops: a byte read through a char pointer could be a member,
        // so the compiler would have to store and load the member at every byte.
        const char* const end = end_;
        const char* name = at_ + 1;
        const char* after = name;
        while (after < end && !isBlank(*after) && *after != '/' && *after != '>')
            ++after;
        if (after == end)
            return false;
        tag.name = std::string_view(name, std::size_t(after - name));
        const std::optional<Element> element = elementOf(tag.name);
        if (!element)
            return false;
        tag.element = *element;
        const char* at = after;
        const auto skipBlanks = [&at, end] {
            while (at < end && isBlank(*at))
                ++at;
        };

        // The attributes' local names, for duplicates; left unset until used, as this runs for
        // every tag.
        struct Seen {
            const char* data;
            std::size_t size;
        };
        Seen seen[16];
        constexpr std::size_t seenLimit = std::size(seen);
        std::size_t seenCount = 0;
        for (;;) {
            const char* beforeBlanks = at;
            skipBlanks();
            if (at == end)
                return false;
            if (*at == '>') {
                at_ = at + 1;
                return true;
            }
            if (*at == '/') {
                if (end - at < 2 || at[1] != '>')
                    return false;
                at_ = at + 2;
                tag.empty = true;
                return true;
            }
            if (at == beforeBlanks)
                return false; // attributes are set apart by blanks
            const char* attributeName = at;
            while (at < end && !isBlank(*at) && *at != '=' && *at != '>' && *at != '/')
                ++at;
            const std::string_view qname(attributeName, std::size_t(at - attributeName));
            skipBlanks();
            if (at == end || *at != '=')
                return false;
            ++at;
            skipBlanks();
            if (at == end || (*at != '"' && *at != '\''))
                return false;
            const char* valueStart = at + 1;
            const char* valueEnd = static_cast<const char*>(
                std::memchr(valueStart, *at, std::size_t(end - valueStart)));
            if (!valueEnd || !plainAttributeValue(valueStart, valueEnd))
                return false;
            at = valueEnd + 1;

            std::string_view local;
            const std::optional<AttributeKind> kind = attributeOf(qname, local);
            if (!kind || seenCount == seenLimit)
                return false;
            for (std::size_t k = 0; k < seenCount; ++k)
                if (sameName(std::string_view(seen[k].data, seen[k].size), local))
                    return false; // maybe the same attribute twice: the parser decides
            seen[seenCount++] = {local.data(), local.size()};
            const std::string_view value(valueStart, std::size_t(valueEnd - valueStart));
            if (*kind == AttributeKind::Index && !tag.index)
                tag.index = value;
            else if (*kind == AttributeKind::MergeAcross && !tag.mergeAcross)
                tag.mergeAcross = value;
            else if (*kind == AttributeKind::StyleId && !tag.styleId)
                tag.styleId = value;
        }
    }

    // An attribute value with nothing to decode: no "<", no reference, only XML characters.
    static bool plainAttributeValue(const char* at, const char* end)
    {
        while (at < end) {
            switch (classOf(*at)) {
            case Plain:
            case CarriageReturn:
            case Bracket:
                ++at;
                break;
            case High:
                if (!skipUtf8Character(at, end))
                    return false;
                break;
            default:
                return false;
            }
        }
        return true;
    }

    // An end tag at "</" that must close `name`; the position then follows it.
    bool endTag(std::string_view name)
    {
        const char* at = at_ + 2;
        if (std::size_t(end_ - at) < name.size() + 1 ||
            !sameName(std::string_view(at, name.size()), name))
            return false;
        at_ = at + name.size();
        if (*at_ != '>' && !isBlank(*at_))
            return false;
        skipBlanks();
        if (at_ == end_ || *at_ != '>')
            return false;
        ++at_;
        return true;
    }

    // The namespace a prefix stands for at the table; none when it is not declared.
    std::optional<std::string_view> namespaceOf(std::string_view prefix) const
    {
        if (prefix == "xml")
            return xmlNamespace;
        for (auto it = scope_.namespaces.rbegin(); it != scope_.namespaces.rend(); ++it)
            if (it->first == prefix)
                return std::string_view(it->second);
        if (prefix.empty())
            return std::string_view(); // no default namespace
        return std::nullopt;
    }

    std::optional<Element> elementOf(std::string_view qname)
    {
        for (const auto& [known, element] : elements_)
            if (sameName(known, qname))
                return element;
        std::string_view prefix;
        std::string_view local;
        if (!splitName(qname, prefix, local))
            return std::nullopt;
        const std::optional<std::string_view> uri = namespaceOf(prefix);
        if (!uri || *uri != spreadsheetNamespace)
            return std::nullopt;
        Element element;
        if (local == "Row")
            element = Element::Row;
        else if (local == "Cell")
            element = Element::Cell;
        else if (local == "Data")
            element = Element::Data;
        else
            return std::nullopt;
        elements_.emplace_back(qname, element);
        return element;
    }

    std::optional<AttributeKind> attributeOf(std::string_view qname, std::string_view& local)
    {
        for (const auto& [known, kind, knownLocal] : attributes_) {
            if (sameName(known, qname)) {
                local = knownLocal;
                return kind;
            }
        }
        std::string_view prefix;
        if (!splitName(qname, prefix, local) || qname == "xmlns" || prefix == "xmlns")
            return std::nullopt; // a namespace declaration changes what names mean
        // An attribute without a prefix is in no namespace, whatever the default is.
        const std::optional<std::string_view> uri =
            prefix.empty() ? std::optional<std::string_view>(std::string_view())
                           : namespaceOf(prefix);
        if (!uri)
            return std::nullopt;
        AttributeKind kind = AttributeKind::Other;
        if (uri->empty() || *uri == spreadsheetNamespace) {
            if (local == "Index")
                kind = AttributeKind::Index;
            else if (local == "MergeAcross")
                kind = AttributeKind::MergeAcross;
            else if (local == "StyleID")
                kind = AttributeKind::StyleId;
        }
        attributes_.push_back({qname, kind, local});
        return kind;
    }

    struct KnownTag {
        const char* bytes;
        std::size_t length;
        Tag tag;
    };
    struct TagCache {
        std::array<KnownTag, 8> tags;
        std::size_t count = 0;
    };

    struct KnownAttribute {
        std::string_view name;
        AttributeKind kind;
        std::string_view local;
    };

    const char* const begin_;
    const char* const end_;
    const char* at_ = nullptr;
    const SpreadsheetTableScope& scope_;
    SpreadsheetRowSink& sink_;
    std::vector<std::pair<std::string_view, Element>> elements_;
    std::vector<KnownAttribute> attributes_;
    std::array<TagCache, 3> tagCaches_{}; // per element
};

} // namespace

SpreadsheetTableScan ScanSpreadsheetTable(QByteArrayView bytes, qsizetype from,
                                          const SpreadsheetTableScope& scope,
                                          SpreadsheetRowSink& sink, qsizetype stopAt)
{
    if (from < 0 || from > bytes.size() || stopAt > bytes.size())
        return {};
    return TableScanner(bytes, scope, sink).Run(from, stopAt);
}

qsizetype RowStartFrom(QByteArrayView bytes, qsizetype from, std::string_view tag)
{
    const QByteArrayView wanted(tag.data(), qsizetype(tag.size()));
    for (qsizetype at = bytes.indexOf(wanted, from); at >= 0; at = bytes.indexOf(wanted, at + 1)) {
        const qsizetype after = at + wanted.size();
        if (after < bytes.size() && (bytes[after] == '>' || bytes[after] == '/' ||
                                     isBlank(bytes[after])))
            return at;
    }
    return -1;
}

} // namespace vantrel
