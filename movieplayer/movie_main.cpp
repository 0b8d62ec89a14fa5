// The movie player is not built yet; the target exists so that all seven
// programs build from the start.
#include <cstdio>

int main() {
    std::fputs("movieplayer: not built yet\n", stderr);
    return 1;
}
