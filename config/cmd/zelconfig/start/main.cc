// zelconfig: the window-system configuration program.
#include "zelconfig.h"

int main(int argc, char **argv)
{
    return zelconfig_main(argc, argv);
}
