// Stands in for an external program that the server starts: writes the
// arguments it got, one a line, to "recorded_arguments.txt" in its working
// folder. The file appears whole, by a rename.
#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    {
        std::ofstream out("recorded_arguments.txt.part", std::ios::binary);
        for (int i = 0; i < argc; ++i)
            out << argv[i] << '\n';
    }
    return std::rename("recorded_arguments.txt.part", "recorded_arguments.txt") == 0 ? 0 : 1;
}
