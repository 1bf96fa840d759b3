// A test module whose answer comes from the library it needs.
extern "C" int PeerNeedAnswer();

extern "C" int NeedyAnswer() { return PeerNeedAnswer() + 1; }
