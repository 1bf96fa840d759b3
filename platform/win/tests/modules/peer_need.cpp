// A library of the build that only NEEDY32.DLL links.
extern "C" int PeerNeedAnswer() { return 42; }
