// Waiting for a lock that another program holds: what is awaited, in words, and the
// wait itself, which asks the program's installed function (base/lock_wait_hook.h)
// on every retry whether to go on.
//
// A wait given up returns kLockGivenUp (-3) and notes a short form of the text, without
// the path, as the failure's reason (platform/failure_reason.h), so that the operation
// that waited can say what it met on a message box's line ("Another program holds
// record 12").
#pragma once

#include <cstdint>
#include <string>

#include "base/lock_wait_hook.h"
#include "platform/file_lock.h"

namespace kovu {

enum LockSubjectKind {
  kSubjectRecord,     // one record of a table
  kSubjectAppend,     // the append lock of a table (held while its header is read)
  kSubjectWholeFile,  // a whole table
  kSubjectIndex,      // an index file
  kSubjectMemo,       // a memo text of a table
  kSubjectFile,       // a region of a file not named
};

struct LockSubject {
  LockSubjectKind kind = kSubjectFile;
  const char* path = nullptr;  // the table's or index's path
  int32_t record = 0;          // for kSubjectRecord
};

// The words for a lock that another program holds, with the file's path, and the
// short form without it.
std::string lock_subject_text(const LockSubject& subject);
std::string lock_subject_reason(const LockSubject& subject);

// lock_region, with the wait (when asked for) described by `subject`: granted, refused
// without waiting, given up, or failed.
LockResult lock_region_for(int handle, int64_t offset, int64_t length, bool wait,
                           const LockSubject& subject);

}  // namespace kovu
