// The keva10 program: runs the game found in the install folder.
#include "shell/AppMain.h"

int main()
{
    AppOptions options;
    // -1 becomes exit status 255.
    return AppMain(options);
}
