// Described lock waits. See lock_wait.h.
#include "engine/lock_wait.h"

#include "platform/failure_reason.h"

namespace kovu {

namespace {

struct Wait {
  const LockSubject* subject = nullptr;
  std::string text;  // built on the first retry only: most locks are granted at once
  bool asked = false;
};

bool keep_waiting(void* context, int64_t waited_ms) {
  auto* wait = static_cast<Wait*>(context);
  LockWaitFunction wait_function = lock_wait_installed();
  if (!wait_function) return true;
  if (!wait->asked) wait->text = lock_subject_text(*wait->subject);
  wait->asked = true;
  return wait_function(wait->text.c_str(), waited_ms);
}

}  // namespace

std::string lock_subject_text(const LockSubject& subject) {
  const std::string path = subject.path ? subject.path : "";
  switch (subject.kind) {
    case kSubjectRecord:
      return "Record " + std::to_string(subject.record) + " of " + path +
             " is locked by another program";
    case kSubjectAppend:
      return path + " is locked for appending by another program";
    case kSubjectWholeFile:
      return path + " is locked by another program";
    case kSubjectIndex:
      return "The index " + path + " is locked by another program";
    case kSubjectMemo:
      return "A memo text of " + path + " is locked by another program";
    case kSubjectFile:
      break;
  }
  return path.empty() ? std::string("A file is locked by another program")
                      : path + " is locked by another program";
}

std::string lock_subject_reason(const LockSubject& subject) {
  switch (subject.kind) {
    case kSubjectRecord:
      return "Another program holds record " + std::to_string(subject.record);
    case kSubjectIndex:
      return "Another program holds the index";
    case kSubjectMemo:
      return "Another program holds a memo text";
    case kSubjectAppend:
    case kSubjectWholeFile:
      return "Another program holds the table";
    case kSubjectFile:
      break;
  }
  return "Another program holds the file";
}

LockResult lock_region_for(int handle, int64_t offset, int64_t length, bool wait,
                           const LockSubject& subject) {
  Wait state;
  state.subject = &subject;
  LockResult rc = platform_lock(handle, offset, length, wait, keep_waiting, &state);
  LockWaitFunction wait_function = lock_wait_installed();
  if (state.asked && wait_function) wait_function(nullptr, 0);
  if (rc == kLockGivenUp) failure_note(lock_subject_reason(subject));
  return rc;
}

}  // namespace kovu
