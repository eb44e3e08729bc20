// Start-up of korvane-cli, the console's jobs without the window (CliMain.cpp).
#include "app/CliMain.h"

int main(int argc, char **argv)
{
    return CliMain(argc, argv);
}
