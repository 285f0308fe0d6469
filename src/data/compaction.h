// Compacting a database file into another file.
#pragma once

#include <QString>

namespace compaction {

// The kind of the scratch file a compaction writes beside its destination
// (db_maintenance::scratch_path).
inline const QString kScratchKind = QStringLiteral("compacting");

// Compacts source into destination under the same key (password: 64 hex
// digits; use_password false for a plain file). The compacted copy is written
// to a new, owner-only file beside destination, verified, and only then moved
// to the name destination by rename, so a file already there is replaced only
// by a good copy. When destination exists the user is asked first; any answer
// but Yes returns false and touches nothing. The scratch files that a killed
// compaction into the same destination left beside it are removed before the
// new one is made; no other file is.
// A failure shows its description and returns false; the source is only read.
// True when destination holds the verified copy.
bool compact_database(const QString& source, const QString& destination, bool use_password, const QString& password);

// The question of compact_database on its own: true when no file is at
// destination or the user answers Yes to overwriting it. A caller that has
// more to do before the compaction asks first, so that No touches no file.
bool may_overwrite(const QString& destination);
// compact_database without the question: destination is replaced whatever is there.
bool compact_into(const QString& source, const QString& destination, bool use_password, const QString& password);

}  // namespace compaction
