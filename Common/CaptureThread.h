// The body of one capture thread: duplicates one output and composes its
// frames into that output's region of the shared surface until told to stop
// or until an error, which it reports only through the error events.
#pragma once

#include "commonTypes.h"

// Param is the thread's TTHREAD_DATA. Always returns 0; nothing escapes, not
// even an exception raised by a step, which is reported as an unexpected
// error (a message box with its text, then UnexpectedErrorEvent).
DWORD WINAPI CaptureThreadProc(LPVOID Param);
