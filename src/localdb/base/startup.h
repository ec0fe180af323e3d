// The start-up routine of the local databases: the wiring every program that
// opens local databases needs, called once from the program's own start-up
// routine (never from a static initialiser).
#pragma once

namespace vq {

// Registers the SQLite database kinds ("sql", "sqle") and the embedded
// engine ("abs") and the in-memory kind ("memdx") by format name and the
// bit-set and string-list column converters. Idempotent; not safe while other
// threads run.
void InitLocalDatabases();

}  // namespace vq
