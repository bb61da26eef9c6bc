#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace vantrel {

// One input of an expert's settings file with the ranges the strategy tester optimizes it over:
// its value, whether it is optimized, and start, step and stop, each as the file writes it.
struct OptimizedInput {
    QString name;
    QString value;
    bool optimized = false;
    QString start;
    QString step;
    QString stop;
};

// The settings file the terminal of the HTML report reads, with ranges: per input the lines
// "name=value", "name,F=1" (0: not optimized), "name,1=start", "name,2=step", "name,3=stop", CR LF
// after every line, one byte per character in the Windows-1251 code page ("?" for a character it
// cannot hold).
QByteArray OptimizationSetBytesCp1251(const std::vector<OptimizedInput>& inputs);

// The newer terminal's form: per input one line "name=value||start||step||stop||Y" (N: not
// optimized), UTF-16 little-endian with the byte-order mark FF FE, CR LF after every line.
QByteArray OptimizationSetBytesUtf16(const std::vector<OptimizedInput>& inputs);

} // namespace vantrel
