// The setup launcher is not built yet; the target exists so that all seven
// programs build from the start.
#include <cstdio>

int main() {
    std::fputs("setup: not built yet\n", stderr);
    return 1;
}
