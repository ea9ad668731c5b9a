// The FormViewer program on Windows: the form's logic over the same engine as
// on Linux, shown in the system's own controls.
#include <float.h>

#include <windows.h>

#include "Win32MainUnitFrm.h"

int wmain() {
    // Once, before the form and any device exist: the loop and capture
    // threads that Start makes take the mask over from this thread.
    _controlfp(_EM_INVALID, _EM_INVALID);
    TWin32MainUnitFrm MainUnitFrm;
    if (!MainUnitFrm.Create()) return 0;
    MainUnitFrm.Show(SW_SHOWDEFAULT);
    return MainUnitFrm.RunMessageLoop();
}
