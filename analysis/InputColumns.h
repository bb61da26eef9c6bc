#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <vector>

namespace vantrel {

// One input of the passes as a column over the rows it was built for. Numeric when every value
// present reads as a number, text otherwise. Contiguous storage: numbers (NaN where the pass lacks
// the input) or indexes into the table of distinct texts (-1 where it lacks it).
struct InputColumn {
    QString name;
    bool numeric = true;
    bool constant = false;       // every row has it, with one and the same value
    std::vector<double> numbers; // numeric columns: one per row
    std::vector<qint32> textIds; // text columns: one per row, -1 for none
    std::vector<QString> texts;  // text columns: the distinct values
};

// The caption of the column that collects the pieces which are no "name=value".
QString UnnamedInputsCaption();

// Parses parameter texts into input columns. A text is cut at every ";"; each piece has its
// blanks (spaces, tabs, line breaks) trimmed at both ends:
//  - an empty piece is skipped;
//  - "name=value" (cut at the first "="; name and value trimmed) is the input `name`; the value
//    may hold blanks and further "=". An empty value counts as a missing one;
//  - a piece without "=" or with an empty name is no input: such pieces of a pass are joined by
//    "; " as written into the text column UnnamedInputsCaption(), so nothing is lost;
//  - a name repeated within one text gives its second value to the column "name (2)", its third
//    to "name (3)" and so on;
//  - a ";" cannot be part of a value: "C=a;b" is C = "a" and the unnamed piece "b";
//  - past MaxColumns distinct names, further names' pieces go to the unnamed column as written.
// A value is a number when it reads as one with "." or with the given decimal separator.
// Each distinct text is parsed once and remembered for later builds; the memory is given back
// when the remembered texts outnumber the rows being built by far.
class InputParser {
public:
    static constexpr int MaxColumns = 1000;

    // Columns in the order their names first appear over the rows; every column has one entry
    // per text.
    std::vector<InputColumn> Build(const std::vector<QString>& parameterTexts,
                                   QStringView decimalSeparator);

private:
    struct Piece {
        qint32 name;
        qint32 value;
    };
    struct Parsed {
        qint32 first;
        qint32 count;
    };
    qint32 parse(const QString& text);
    qint32 nameId(const QString& name);
    qint32 valueId(const QString& value);
    void forget();

    QHash<QString, qint32> parsedByText_;
    std::vector<Parsed> parsed_;
    std::vector<Piece> pieces_;
    QHash<QString, qint32> nameIds_;
    std::vector<QString> names_;
    QHash<QString, qint32> valueIds_;
    std::vector<QString> values_;
};

} // namespace vantrel
