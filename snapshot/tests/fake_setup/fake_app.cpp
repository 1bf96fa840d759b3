// fake_app: the program that fake_setup installs as fakeapp.exe. Started, it
// appends "Fake App started with: ARGS" (or "Fake App started with no
// arguments") to fakeapp.log beside itself, so that a
// person (or a script) sees that a launch really ran the installed copy.
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::string self = argv[0];
    std::string folder = self.substr(0, self.find_last_of('/') + 1);
    std::string line = argc > 1 ? "Fake App started with:" : "Fake App started with no arguments";
    for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
    FILE* log = std::fopen((folder + "fakeapp.log").c_str(), "a");
    if (log == nullptr) return 1;
    bool written = std::fprintf(log, "%s\n", line.c_str()) > 0;
    return std::fclose(log) == 0 && written ? 0 : 1;
}
