// The movie player's entry: the command-line tail (the arguments joined by
// single spaces, as the one command line they came from) is the AVI path.
#include <string>

#include "movieplayer/movie_shell.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    // First, so a close signal while the program starts ends it as one later.
    plat::close_signals_install();
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) tail += ' ';
        tail += argv[i];
    }
    if (!plat::init()) return MOVIE_EXIT_STARTUP;
    const int code = movie_win_main(tail.c_str());
    plat::shutdown();
    return code;
}
