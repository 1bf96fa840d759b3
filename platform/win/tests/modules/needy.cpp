// A test module whose answer comes from the library it needs.
#include <unistd.h>

extern "C" int PeerNeedAnswer();

extern "C" int NeedyAnswer() { return PeerNeedAnswer() + 1; }

// A call into the C library, whose symbols carry versions: the module holds a
// version-need table whatever the build options (a sanitizer runtime adds one,
// a plain build would not), so that the module tests find one to damage.
extern "C" int NeedyProcess() { return static_cast<int>(getpid()); }
