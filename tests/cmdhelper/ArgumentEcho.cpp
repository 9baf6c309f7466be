// Test program: writes how many arguments it got, then each one in brackets on a line of its own.
#include <cstdio>

int main(int argc, char** argv) {
    std::printf("%d\n", argc - 1);
    for (int i = 1; i < argc; ++i) std::printf("[%s]\n", argv[i]);
    return 0;
}
