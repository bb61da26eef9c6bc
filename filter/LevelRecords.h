#pragma once

#include <QtGlobal>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vantrel {

class PassList;
class PassRecords;

// The records each filter level's list showed, in its order, kept as a filter step leaves the
// level (4 bytes a row), so that a step back gives the rows their records again: the same
// parameter texts, no new parse, the analysis window's columns unchanged.
class LevelRecords {
public:
    // After a filter step from the level: the records its list showed, in order, as
    // PassList::RowOrigins gave them before the step, and the digest of the snapshot the step
    // wrote of them (see SnapshotDigest), if it wrote one.
    void Keep(qint64 level, std::vector<std::uint32_t> origins, std::optional<quint64> digest)
    {
        levels_[level] = {std::move(origins), digest};
    }
    // Forgets every level: a new load.
    void Clear() { levels_.clear(); }

    // After a step back to the level, whose rows the list now holds as the snapshot file gave
    // them (origins 0 to n - 1 in file order), the file's digest being `digest`. When they are
    // exactly the kept records' texts, in order (the file is the one written, or its rows
    // compare equal), the rows get those records back and `records` stays. Otherwise (the file was
    // changed) the rows are new records, made from the list's texts, each with the parameter
    // text and further figures of the first old record of its pass text, and those are given.
    // The levels from this one up are forgotten, and every level when new records were made. Lets
    // the list's events run as it goes.
    std::shared_ptr<const PassRecords> Restore(qint64 level, PassList& list,
                                               const std::shared_ptr<const PassRecords>& records,
                                               std::optional<quint64> digest);

private:
    struct Kept {
        std::vector<std::uint32_t> origins;
        std::optional<quint64> digest;
    };
    std::map<qint64, Kept> levels_;
};

} // namespace vantrel
